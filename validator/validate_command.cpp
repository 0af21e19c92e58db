#include "validate_command.h"

#include "check_worker.h"
#include "checks.h"
#include "child_process.h"
#include "module_lookup.h"
#include "module_validation.h"
#include "path_text.h"
#include "report.h"
#include "validate_options.h"
#include "sound_library_placement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace validator {
namespace {

// Where the stand-in sound library is: given, beside the program, or in the
// sound/ folder at the top of the build tree the program came from (one to
// three folders up). No path of the build machine is compiled in, so the
// program's bytes do not depend on where it was built.
std::filesystem::path find_sound_stand_in(const std::string& given)
{
    if (!given.empty()) {
        return std::filesystem::absolute(path_of(given));
    }
    std::filesystem::path beside = current_executable().parent_path();
    std::vector<std::filesystem::path> candidates{beside / standin::sound_library_file_name(),
                                                  beside / "sound" / standin::sound_library_file_name()};
    std::filesystem::path up = beside;
    for (int level = 0; level < 3 && up.has_relative_path(); ++level) {
        up = up.parent_path();
        candidates.push_back(up / "sound" / standin::sound_library_file_name());
    }
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (!candidate.empty() && std::filesystem::is_regular_file(candidate, error)) {
            return std::filesystem::absolute(candidate);
        }
    }
    return {};
}

void list_checks()
{
    for (const check_definition& check : all_checks()) {
        std::printf("%-28s %s\n", check.name, check.summary);
    }
}

// The checks to run, once the command line is known to name them and
// module files that exist; otherwise `error` says what is wrong.
std::vector<std::string> planned_checks(validate_options& given, std::string& error)
{
    std::vector<std::string> checks = selected_checks(given, error);
    if (!error.empty()) {
        return {};
    }
    if (given.files.empty()) {
        error = "no module files given (validate --help)";
        return {};
    }
    // Looked up as every command of the bench looks a module up: a name in
    // the gauges folder, a path as it is.
    const std::filesystem::path gauges_folder = given.gauges_folder.empty()
                                                    ? module_file::gauges_folder_beside(current_executable())
                                                    : path_of(given.gauges_folder);
    for (std::string& file : given.files) {
        // The validator's text is UTF-8: a path is made from it as such (a
        // folder named Jürgen), a name is looked up in the gauges folder.
        module_file::module_lookup found;
        if (module_file::names_a_module_path(file)) {
            std::error_code ignored;
            found.file = path_of(file);
            if (!std::filesystem::is_regular_file(found.file, ignored)) {
                found = module_file::find_module(file, gauges_folder);
            }
        } else {
            found = module_file::find_module(file, gauges_folder);
        }
        if (!found.problem.empty()) {
            error = found.problem;
            return {};
        }
        if (found.by_name) {
            file = text_of(found.file);
        }
    }
    return checks;
}

// What the command line leaves open: the seed, the sound library's place.
void settle_defaults(validate_options& given)
{
    if (!given.seed_given) {
        given.seed = std::random_device{}() ^ static_cast<uint64_t>(
                                                   std::chrono::steady_clock::now().time_since_epoch().count());
        given.seed %= 1000000000ull;
    }
    given.sound_library = text_of(find_sound_stand_in(given.sound_library));
}

// Validates the modules a few at a time; the reports come in the order of
// the files.
std::vector<module_report> validate_modules(const validate_options& given, const std::vector<std::string>& checks)
{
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
    return reports;
}

// Writes a whole file or nothing: a report is never left half-written.
bool write_whole_file(const std::string& file, const std::string& content, std::string& error)
{
    std::filesystem::path target = path_of(file);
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

// Prints the report (text or JSON), writes the JUnit file if asked, and
// gives the exit status.
int write_reports(const validate_options& given, const std::vector<std::string>& checks,
                  const std::vector<module_report>& reports)
{
    if (given.json) {
        std::cout << to_json(reports, given.seed).dump(2) << "\n";
    } else {
        std::cout << "validate: seed " << given.seed << ", " << checks.size() << " checks on " << reports.size()
                  << (reports.size() == 1 ? " module" : " modules")
                  << (given.sound_library.empty() ? ", no stand-in sound library found" : "") << "\n";
        print_text(std::cout, reports);
    }
    std::cout.flush();
    std::string error;
    if (!given.junit.empty() && !write_whole_file(given.junit, to_junit(reports, given.seed), error)) {
        std::fprintf(stderr, "validate: %s\n", error.c_str());
        return 2;
    }
    return count(reports).failed == 0 ? 0 : 1;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
#if defined(_WIN32)
    auto narrow = [](const wchar_t* wide, UINT code_page) {
        int size = WideCharToMultiByte(code_page, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
        WideCharToMultiByte(code_page, 0, wide, -1, text.data(), size, nullptr, nullptr);
        text.resize(text.size() - 1);
        return text;
    };
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // The wide command line's last arguments are ours when they say what argv
    // says; the C runtime may have expanded "*.gau", and then each argument
    // is read from the ANSI code page instead.
    bool same = wide != nullptr && count >= argc;
    for (int i = 0; same && i < argc; ++i) {
        same = narrow(wide[count - argc + i], CP_ACP) == arguments[i];
    }
    for (int i = 0; i < argc; ++i) {
        if (same) {
            arguments[i] = narrow(wide[count - argc + i], CP_UTF8);
        } else {
            int size = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
            std::wstring text(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
            MultiByteToWideChar(CP_ACP, 0, argv[i], -1, text.data(), size);
            arguments[i] = narrow(text.c_str(), CP_UTF8);
        }
    }
    LocalFree(wide);
#endif
    return arguments;
}

}  // namespace validator

int validate_command(int argc, char** argv)
{
    using namespace validator;
    std::vector<std::string> arguments = utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    argv = pointers.data();
    validate_options given;
    if (std::optional<int> ended = parse_validate_options(argc, argv, given)) {
        return *ended;
    }
    if (given.worker) {
        return run_check_worker(given);
    }
    if (given.list) {
        list_checks();
        return 0;
    }
    std::string error;
    std::vector<std::string> checks = planned_checks(given, error);
    if (!error.empty()) {
        std::fprintf(stderr, "validate: %s\n", error.c_str());
        return 2;
    }
    settle_defaults(given);
    return write_reports(given, checks, validate_modules(given, checks));
}
