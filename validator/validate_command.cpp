#include "validate_command.h"

#include "checks.h"
#include "child_process.h"
#include "report.h"
#include "validation_host.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace validator {
namespace {

constexpr const char* protocol = "@@gauge-validate ";

struct options {
    std::vector<std::string> files;
    bool json = false;
    std::string junit;
    uint64_t seed = 0;
    bool seed_given = false;
    std::vector<std::string> only;
    std::vector<std::string> skip;
    double timeout = 20.0;
    unsigned jobs = 0;
    int walk_steps = 2000;
    std::string sound_library;
    bool list = false;
    bool in_process = false;
    bool worker = false;
    std::vector<std::string> worker_checks;
    std::string scratch_root;
};

// Where the stand-in sound library is: given, beside the program, or in the
// sound/ folder at the top of the build tree the program came from (one to
// three folders up). No path of the build machine is compiled in, so the
// program's bytes do not depend on where it was built.
std::filesystem::path find_sound_stand_in(const std::string& given)
{
    if (!given.empty()) {
        return std::filesystem::absolute(given);
    }
    std::filesystem::path beside = current_executable().parent_path();
    std::vector<std::filesystem::path> candidates{beside / sound_library_file_name(),
                                                  beside / "sound" / sound_library_file_name()};
    std::filesystem::path up = beside;
    for (int level = 0; level < 3 && up.has_relative_path(); ++level) {
        up = up.parent_path();
        candidates.push_back(up / "sound" / sound_library_file_name());
    }
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (!candidate.empty() && std::filesystem::is_regular_file(candidate, error)) {
            return std::filesystem::absolute(candidate);
        }
    }
    return {};
}

std::string one_line(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

void emit(const std::string& kind, const std::string& text)
{
    std::string line = std::string(protocol) + kind + " " + one_line(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

#if defined(_WIN32)
LONG WINAPI end_on_crash(EXCEPTION_POINTERS* exception)
{
    // End at once with the exception's code: no debugger, no dialog.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

// The worker: runs the named checks on one module in order, in this
// process, and tells the parent what it is doing.
int run_worker(const options& given)
{
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_on_crash);
    // A module's LoadLibraryA("GaugeSound") would look beside the program
    // first, where the bench keeps a copy: only the system directory and the
    // check's working directory (added by scratch_directory) are searched.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
#endif
    if (given.files.size() != 1) {
        std::fprintf(stderr, "validate --worker takes one module file\n");
        return 2;
    }
    if (!given.scratch_root.empty()) {
        set_scratch_root(given.scratch_root);
    }
    check_context context(std::filesystem::absolute(given.files.front()), given.seed, given.sound_library,
                          given.walk_steps, [](const std::string& what) { emit("step", what); });
    for (const std::string& name : given.worker_checks) {
        const check_definition* check = find_check(name);
        if (check == nullptr) {
            continue;
        }
        emit("begin", name);
        check_result result;
        {
            scratch_directory scratch;
            result = run_check(*check, context);
        }
        emit("result", result_to_json(result).dump());
        // A check that leaves a library behind would falsify the next one:
        // the parent starts a fresh worker for the rest.
        if (sound_library_place::mapped() || module_file_mapped(context.module_file())) {
            emit("restart", name);
            return 0;
        }
    }
    return 0;
}

// The first lines a crashed worker wrote that say why (a sanitizer's report).
std::string crash_reason(const std::vector<std::string>& output)
{
    for (const std::string& line : output) {
        if (line.find("ERROR:") != std::string::npos || line.find("runtime error:") != std::string::npos) {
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

std::vector<std::string> worker_arguments(const options& given, const std::filesystem::path& file,
                                          const std::vector<std::string>& checks, const std::filesystem::path& scratch)
{
    std::string joined;
    for (const std::string& check : checks) {
        joined += (joined.empty() ? "" : ",") + check;
    }
    return {"validate",      "--worker",     "--checks",     joined, "--seed", std::to_string(given.seed),
            "--walk-steps",  std::to_string(given.walk_steps), "--sound-library", given.sound_library,
            "--scratch-root", scratch.string(), file.string()};
}

// Runs the checks of one module in workers, one check after another; a
// check that crashes its worker or runs past the time limit fails, and a
// fresh worker takes the checks that remain.
module_report validate_module(const options& given, const std::string& file, const std::vector<std::string>& checks)
{
    module_report report;
    report.file = file;
    std::filesystem::path absolute = std::filesystem::absolute(file);
    std::vector<std::string> remaining = checks;
    auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(given.timeout));
    while (!remaining.empty()) {
        worker_scratch_root scratch;
        child_process worker(current_executable(), worker_arguments(given, absolute, remaining, scratch.path()));
        std::string current;
        std::string last_step;
        std::vector<std::string> output;
        auto started = std::chrono::steady_clock::now();
        auto deadline = started + limit;
        bool timed_out = false;
        size_t done_before = report.checks.size();
        for (;;) {
            std::string line;
            auto status = worker.read_line(line, deadline);
            if (status == child_process::read_status::timed_out) {
                timed_out = true;
                break;
            }
            if (status == child_process::read_status::ended) {
                break;
            }
            if (line.rfind(protocol, 0) != 0) {
                if (output.size() < 200) {
                    output.push_back(line);
                }
                continue;
            }
            std::string message = line.substr(std::string(protocol).size());
            std::string kind = message.substr(0, message.find(' '));
            std::string text = message.size() > kind.size() ? message.substr(kind.size() + 1) : "";
            if (kind == "begin") {
                current = text;
                last_step.clear();
                started = std::chrono::steady_clock::now();
                deadline = started + limit;
            } else if (kind == "step") {
                last_step = text;
            } else if (kind == "result") {
                try {
                    report.checks.push_back(result_from_json(nlohmann::json::parse(text)));
                } catch (const std::exception& error) {
                    report.checks.push_back({current, check_status::fail, "the worker's report could not be read: " +
                                                                              std::string(error.what())});
                }
                remaining.erase(std::remove(remaining.begin(), remaining.end(), report.checks.back().name),
                                remaining.end());
                current.clear();
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (timed_out) {
            worker.kill();
        }
        int status = worker.wait();
        std::string during = last_step.empty() ? "" : " during: " + last_step;
        if (timed_out) {
            std::string name = current.empty() ? remaining.front() : current;
            char text[64];
            std::snprintf(text, sizeof text, "did not finish within %.0f s", given.timeout);
            report.checks.push_back({name, check_status::fail, text + during, {}, seconds});
            remaining.erase(std::remove(remaining.begin(), remaining.end(), name), remaining.end());
            // A module that hangs once would make every check after it wait out
            // its limit too: the rest fail at once, naming the one that hung.
            for (const std::string& rest : remaining) {
                report.checks.push_back({rest, check_status::fail,
                                         "not run: " + name + " " + text + ", so the module's remaining checks fail "
                                         "at once"});
            }
            remaining.clear();
        } else if (!current.empty()) {
            std::string reason = crash_reason(output);
            report.checks.push_back({current, check_status::fail,
                                     "the module crashed the host (" + child_process::describe_exit(status) + ")" +
                                         during + (reason.empty() ? "" : "; " + reason),
                                     {}, seconds});
            remaining.erase(std::remove(remaining.begin(), remaining.end(), current), remaining.end());
        } else if (report.checks.size() == done_before) {
            std::string said = output.empty() ? "" : ": " + output.front();
            for (const std::string& name : remaining) {
                report.checks.push_back({name, check_status::fail,
                                         "the validator's worker ended before the check began (" +
                                             child_process::describe_exit(status) + ")" + said});
            }
            remaining.clear();
        }
    }
    // Report in the catalogue's order, whatever order restarts gave.
    std::vector<check_result> ordered;
    for (const std::string& name : checks) {
        for (const check_result& result : report.checks) {
            if (result.name == name) {
                ordered.push_back(result);
                break;
            }
        }
    }
    report.checks = std::move(ordered);
    return report;
}

module_report validate_in_process(const options& given, const std::string& file, const std::vector<std::string>& checks)
{
    module_report report;
    report.file = file;
    check_context context(std::filesystem::absolute(file), given.seed, given.sound_library, given.walk_steps,
                          [](const std::string&) {});
    for (const std::string& name : checks) {
        scratch_directory scratch;
        report.checks.push_back(run_check(*find_check(name), context));
    }
    return report;
}

std::vector<std::string> selected_checks(const options& given, std::string& error)
{
    for (const auto* patterns : {&given.only, &given.skip}) {
        for (const std::string& pattern : *patterns) {
            bool any = std::any_of(all_checks().begin(), all_checks().end(),
                                   [&](const check_definition& check) { return pattern_selects(pattern, check.name); });
            if (!any) {
                error = "no check is named \"" + pattern + "\" (validate --list names them)";
                return {};
            }
        }
    }
    std::vector<std::string> chosen;
    for (const check_definition& check : all_checks()) {
        auto selects = [&](const std::string& pattern) { return pattern_selects(pattern, check.name); };
        bool wanted = given.only.empty() || std::any_of(given.only.begin(), given.only.end(), selects);
        bool unwanted = std::any_of(given.skip.begin(), given.skip.end(), selects);
        if (wanted && !unwanted) {
            chosen.push_back(check.name);
        }
    }
    if (chosen.empty()) {
        error = "--only and --skip leave no check to run";
    }
    return chosen;
}

// Writes a whole file or nothing: a report is never left half-written.
bool write_whole_file(const std::string& file, const std::string& content, std::string& error)
{
    std::filesystem::path target(file);
    std::filesystem::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) {
            error = file + ": cannot be written";
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(partial, target, renamed);
    if (renamed) {
        error = file + ": cannot be written (" + renamed.message() + ")";
        std::filesystem::remove(partial, renamed);
        return false;
    }
    return true;
}

}  // namespace
}  // namespace validator

int validate_command(int argc, char** argv)
{
    using namespace validator;
    options given;
    CLI::App app{"Loads each gauge module, checks its records, drives its lifecycle in every order the host may use, "
                 "feeds it hostile values and reports every check that fails.",
                 "validate"};
    app.allow_windows_style_options(false);  // a path such as /work/x.gau is a file, not an option
    app.add_option("files", given.files, "module files (.gau)");
    app.add_flag("--json", given.json, "print the report as JSON instead of text");
    app.add_option("--junit", given.junit, "also write a JUnit XML report to this file");
    app.add_option("--seed", given.seed, "seed of the random walk; the report gives the one used")
        ->each([&](const std::string&) { given.seed_given = true; });
    app.add_option("--only", given.only, "run only these checks: names, groups (\"records\") or patterns (\"*sound*\")")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("--skip", given.skip, "leave these checks out (same forms as --only)")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("--timeout", given.timeout, "seconds a check may take before it fails (default 20)")
        ->check(CLI::PositiveNumber);
    app.add_option("--jobs", given.jobs, "modules validated at the same time (default: one per processor, up to 8)");
    app.add_option("--walk-steps", given.walk_steps, "steps of the random walk (default 2000)")
        ->check(CLI::PositiveNumber);
    app.add_option("--sound-library", given.sound_library,
                   "the stand-in GaugeSound library to place for the sound checks (default: found beside the "
                   "program or in its build tree)");
    app.add_flag("--list", given.list, "list the checks and exit");
    app.add_flag("--in-process", given.in_process,
                 "run every check in this process: no time limit, and a crash ends the run (for debugging)");
    app.add_flag("--worker", given.worker)->group("");
    app.add_option("--checks", given.worker_checks)->delimiter(',')->allow_extra_args(false)->group("");
    app.add_option("--scratch-root", given.scratch_root)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    if (given.worker) {
        return run_worker(given);
    }
    if (given.list) {
        for (const check_definition& check : all_checks()) {
            std::printf("%-28s %s\n", check.name, check.summary);
        }
        return 0;
    }
    std::string error;
    std::vector<std::string> checks = selected_checks(given, error);
    if (!error.empty()) {
        std::fprintf(stderr, "validate: %s\n", error.c_str());
        return 2;
    }
    if (given.files.empty()) {
        std::fprintf(stderr, "validate: no module files given (validate --help)\n");
        return 2;
    }
    for (const std::string& file : given.files) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored)) {
            std::fprintf(stderr, "validate: %s: no such module file\n", file.c_str());
            return 2;
        }
    }
    if (!given.seed_given) {
        given.seed = std::random_device{}() ^ static_cast<uint64_t>(
                                                   std::chrono::steady_clock::now().time_since_epoch().count());
        given.seed %= 1000000000ull;
    }
    given.sound_library = find_sound_stand_in(given.sound_library).string();
    unsigned jobs = given.jobs != 0 ? given.jobs : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (given.in_process) {
        jobs = 1;
    }
    std::vector<module_report> reports(given.files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < given.files.size(); i = next++) {
            try {
                reports[i] = given.in_process ? validate_in_process(given, given.files[i], checks)
                                              : validate_module(given, given.files[i], checks);
            } catch (const std::exception& failure) {
                reports[i].file = given.files[i];
                reports[i].checks = {{"validate", check_status::fail, failure.what()}};
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < std::min<size_t>(jobs, given.files.size()); ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (given.json) {
        std::cout << to_json(reports, given.seed).dump(2) << "\n";
    } else {
        std::cout << "validate: seed " << given.seed << ", " << checks.size() << " checks on " << reports.size()
                  << (reports.size() == 1 ? " module" : " modules")
                  << (given.sound_library.empty() ? ", no stand-in sound library found" : "") << "\n";
        print_text(std::cout, reports);
    }
    std::cout.flush();
    if (!given.junit.empty() && !write_whole_file(given.junit, to_junit(reports, given.seed), error)) {
        std::fprintf(stderr, "validate: %s\n", error.c_str());
        return 2;
    }
    return count(reports).failed == 0 ? 0 : 1;
}
