#include "check_worker.h"

#include "checks.h"
#include "child_process.h"
#include "path_text.h"
#include "report.h"
#include "scratch_folder.h"
#include "sound_library_placement.h"
#include "worker_report.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace validator {
namespace {

#if defined(_WIN32)
LONG WINAPI end_on_crash(EXCEPTION_POINTERS* exception)
{
    // End at once with the exception's code: no debugger, no dialog.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void end_quietly_on_crash()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_on_crash);
    // A module's LoadLibraryA("GaugeSound") would look beside the program
    // first, where the bench keeps a copy: only the system directory and the
    // check's working directory (added by its scratch folder) are searched.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
}
#else
void end_quietly_on_crash() {}
#endif

void run_checks(const validate_options& given, report_channel& parent)
{
    auto tell = [&](const std::string& kind, const std::string& text) {
        // The output is passed on as the checks go: a worker that is killed
        // would lose what its buffer still held.
        std::fflush(stdout);
        parent.write_line(worker_report_line(kind, text));
    };
    check_context context(std::filesystem::absolute(path_of(given.files.front())), given.seed, path_of(given.sound_library),
                          given.walk_steps, [&](const std::string& what) { tell("step", what); });
    for (const std::string& name : given.worker_checks) {
        const check_definition* check = find_check(name);
        if (check == nullptr) {
            continue;
        }
        tell("begin", name);
        check_result result;
        {
            standin::scratch_folder scratch("gauge-validate-");
            result = run_check(*check, context);
        }
        tell("result", result_to_json(result).dump());
        // A check that leaves a library behind would falsify the next one:
        // the parent starts a fresh worker for the rest.
        if (standin::sound_library_placement::mapped() || standin::module_file_mapped(context.module_file())) {
            tell("restart", name);
            return;
        }
    }
}

}  // namespace

int run_check_worker(const validate_options& given)
{
    end_quietly_on_crash();
    if (given.files.size() != 1) {
        std::fprintf(stderr, "validate --worker takes one module file\n");
        return 2;
    }
    std::optional<report_channel> parent;
    try {
        parent.emplace(given.report_channel);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "validate --worker: %s\n", error.what());
        return 2;
    }
    if (!given.scratch_root.empty()) {
        standin::set_scratch_root(path_of(given.scratch_root));
    }
    run_checks(given, *parent);
    return 0;
}

}  // namespace validator
