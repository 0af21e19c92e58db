#include "module_validation.h"

#include "checks.h"
#include "path_text.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "worker_report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

namespace validator {
namespace {

using steady = std::chrono::steady_clock;

// Of what a worker prints, only the start is kept: enough to find why it
// crashed, never more than a module that prints without end could make.
constexpr size_t kept_output_lines = 200;
constexpr size_t kept_output_line_length = 4096;

// The first lines a crashed worker wrote that say why (a sanitizer's report).
std::string crash_reason(const std::vector<std::string>& output)
{
    for (const std::string& line : output) {
        if (line.find("ERROR:") != std::string::npos || line.find("runtime error:") != std::string::npos ||
            line.starts_with("gauge-validate: ")) {
            return line.substr(0, 240);
        }
    }
    return "";
}

// A folder for one worker's scratch directories, made by the parent and
// removed by it however the worker ends: crashed, killed or done.
class worker_scratch_root {
public:
    worker_scratch_root()
    {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        char name[64];
        std::snprintf(name, sizeof name, "gauge-validate-worker-%08x-%u", random(), counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~worker_scratch_root()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    worker_scratch_root(const worker_scratch_root&) = delete;
    worker_scratch_root& operator=(const worker_scratch_root&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::string> worker_arguments(const validate_options& given, const std::filesystem::path& file,
                                          const std::vector<std::string>& checks, const std::filesystem::path& scratch)
{
    std::string joined;
    for (const std::string& check : checks) {
        joined += (joined.empty() ? "" : ",") + check;
    }
    return {"validate",      "--worker",     "--checks",     joined, "--seed", std::to_string(given.seed),
            "--walk-steps",  std::to_string(given.walk_steps), "--sound-library", given.sound_library,
            "--scratch-root", text_of(scratch), text_of(file)};
}

void strike(std::vector<std::string>& remaining, const std::string& name)
{
    remaining.erase(std::remove(remaining.begin(), remaining.end(), name), remaining.end());
}

// What the parent has seen of one worker.
struct worker_session {
    std::string current;    // the check begun and not yet reported
    std::string last_step;  // of the current check
    std::vector<std::string> output;  // the first lines the worker (and the module in it) printed
    steady::time_point started;        // of the current check
    bool timed_out = false;
};

class worker_follower {
public:
    worker_follower(const validate_options& given, module_report& report, std::vector<std::string>& remaining)
        : limit_(std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(given.timeout))),
          report_(report),
          remaining_(remaining)
    {
    }

    // Reads the worker until both its channels close, or until its check
    // runs past the limit.
    worker_session follow(child_process& worker)
    {
        worker_session session;
        session.started = steady::now();
        deadline_ = session.started + limit_;
        for (;;) {
            std::string line;
            child_process::channel from = child_process::channel::output;
            auto status = worker.read_line(line, from, deadline_);
            if (status == child_process::read_status::timed_out) {
                session.timed_out = true;
                return session;
            }
            if (status == child_process::read_status::ended) {
                return session;
            }
            if (from == child_process::channel::report) {
                take(parse_worker_report(line), session);
            } else if (session.output.size() < kept_output_lines) {
                session.output.push_back(line.substr(0, kept_output_line_length));
            }
        }
    }

private:
    void take(const worker_report& message, worker_session& session)
    {
        if (message.kind == "begin") {
            session.current = message.text;
            session.last_step.clear();
            session.started = steady::now();
            deadline_ = session.started + limit_;
        } else if (message.kind == "step") {
            session.last_step = message.text;
        } else if (message.kind == "result") {
            try {
                report_.checks.push_back(result_from_json(nlohmann::json::parse(message.text)));
            } catch (const std::exception& error) {
                report_.checks.push_back({session.current, check_status::fail,
                                          "the worker's report could not be read: " + std::string(error.what())});
            }
            strike(remaining_, report_.checks.back().name);
            session.current.clear();
        }
    }

    steady::duration limit_;
    steady::time_point deadline_;
    module_report& report_;
    std::vector<std::string>& remaining_;
};

// The check that ran past the limit fails, and so does every check after
// it, at once.
void fail_hung_check(const validate_options& given, const worker_session& session, double seconds,
                     module_report& report, std::vector<std::string>& remaining)
{
    std::string during = session.last_step.empty() ? "" : " during: " + session.last_step;
    std::string name = session.current.empty() ? remaining.front() : session.current;
    char text[64];
    std::snprintf(text, sizeof text, "did not finish within %.0f s", given.timeout);
    report.checks.push_back({name, check_status::fail, text + during, {}, seconds});
    strike(remaining, name);
    // A module that hangs once would make every check after it wait out
    // its limit too: the rest fail at once, naming the one that hung.
    for (const std::string& rest : remaining) {
        report.checks.push_back({rest, check_status::fail,
                                 "not run: " + name + " " + text + ", so the module's remaining checks fail "
                                 "at once"});
    }
    remaining.clear();
}

void fail_crashed_check(const worker_session& session, int status, double seconds, module_report& report,
                        std::vector<std::string>& remaining)
{
    std::string during = session.last_step.empty() ? "" : " during: " + session.last_step;
    std::string reason = crash_reason(session.output);
    // A worker ends with 0 only after its last check; mid-check, 0 is what
    // Wine leaves when the system ended the process at a fault it could hand
    // to no handler in it (a stack pointer the module broke).
    const std::string how = status == 0 ? "its process ended mid-check with no report and exit status 0: a fault the "
                                          "system could hand to no handler, as when the module breaks its stack "
                                          "pointer, or the module ending the process itself"
                                        : child_process::describe_exit(status);
    report.checks.push_back({session.current, check_status::fail,
                             "the module crashed the host (" + how + ")" + during +
                                 (reason.empty() ? "" : "; " + reason),
                             {}, seconds});
    strike(remaining, session.current);
}

// A worker that ends without beginning a check would end so again: the
// checks it left fail, with what it said.
void fail_unbegun_checks(const worker_session& session, int status, module_report& report,
                         std::vector<std::string>& remaining)
{
    std::string said = session.output.empty() ? "" : ": " + session.output.front();
    for (const std::string& name : remaining) {
        report.checks.push_back({name, check_status::fail,
                                 "the validator's worker ended before the check began (" +
                                     child_process::describe_exit(status) + ")" + said});
    }
    remaining.clear();
}

std::vector<check_result> in_catalogue_order(const std::vector<std::string>& checks,
                                             const std::vector<check_result>& results)
{
    std::vector<check_result> ordered;
    for (const std::string& name : checks) {
        for (const check_result& result : results) {
            if (result.name == name) {
                ordered.push_back(result);
                break;
            }
        }
    }
    return ordered;
}

}  // namespace

module_report validate_module(const validate_options& given, const std::string& file,
                              const std::vector<std::string>& checks)
{
    module_report report;
    report.file = file;
    std::filesystem::path absolute = std::filesystem::absolute(path_of(file));
    std::vector<std::string> remaining = checks;
    while (!remaining.empty()) {
        worker_scratch_root scratch;
        child_process worker(current_executable(), worker_arguments(given, absolute, remaining, scratch.path()),
                             report_channel_option);
        size_t done_before = report.checks.size();
        worker_session session = worker_follower(given, report, remaining).follow(worker);
        double seconds = std::chrono::duration<double>(steady::now() - session.started).count();
        if (session.timed_out) {
            worker.kill();
        }
        int status = worker.wait();
        if (session.timed_out) {
            fail_hung_check(given, session, seconds, report, remaining);
        } else if (!session.current.empty()) {
            fail_crashed_check(session, status, seconds, report, remaining);
        } else if (report.checks.size() == done_before) {
            fail_unbegun_checks(session, status, report, remaining);
        }
    }
    // Report in the catalogue's order, whatever order restarts gave.
    report.checks = in_catalogue_order(checks, report.checks);
    return report;
}

module_report validate_in_process(const validate_options& given, const std::string& file,
                                  const std::vector<std::string>& checks)
{
    module_report report;
    report.file = file;
    check_context context(std::filesystem::absolute(path_of(file)), given.seed, path_of(given.sound_library), given.walk_steps,
                          [](const std::string&) {});
    for (const std::string& name : checks) {
        standin::scratch_folder scratch("gauge-validate-");
        report.checks.push_back(run_check(*find_check(name), context));
    }
    return report;
}

}  // namespace validator
