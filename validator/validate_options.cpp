/*
 * Turns the command line of `validate` into a validate_options, then into the list of checks to
 * run. Parsing binds each option straight to a field, so an option left out keeps the default set
 * in the struct. The check patterns are stored as typed and are matched against the catalogue only
 * in selected_checks, which therefore needs a parsed struct. The two report failure differently:
 * parsing returns an exit status, selection fills an error string.
 */
#include "validate_options.h"

#include "checks.h"
#include "worker_report.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>

namespace validator {

std::optional<int> parse_validate_options(int argc, char** argv, validate_options& given)
{
    CLI::App app{"Loads each gauge module, checks its records, drives its lifecycle in every order the host may use, "
                 "feeds it hostile values and reports every check that fails.",
                 "validate"};
    // The usage line names the command as the program that runs it was typed ("dist/bench/gauge-bench validate").
    if (argc >= 1 && argv[0] != nullptr && std::strlen(argv[0]) < 1024) {
        app.name(argv[0]);
    }
    app.allow_windows_style_options(false);  // a path such as /work/x.gau is a file, not an option
    // Not marked as required, so `validate --list` parses with no files.
    app.add_option("files", given.files, "module files (.gau), or module names (ZEL2_VSI) looked up in --gauges");
    app.add_option("--gauges", given.gauges_folder,
                   "folder where modules are looked up by name (default: the gauges folder beside this program's)");
    app.add_flag("--json", given.json, "print the report as JSON instead of text");
    app.add_option("--junit", given.junit, "also write a JUnit XML report to this file");
    // The callback runs only when the option is present, which tells a typed `--seed 0` from no
    // seed at all.
    app.add_option("--seed", given.seed, "seed of the random walk; the report gives the one used")
        ->each([&](const std::string&) { given.seed_given = true; });
    // Each use takes a single argument, split at commas. Without allow_extra_args(false), `--only
    // records a.gau` would take a.gau as a second pattern instead of a file.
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
    // An empty group keeps an option out of the --help text while it still parses.
    app.add_flag("--worker", given.worker)->group("");
    app.add_option("--checks", given.worker_checks)->delimiter(',')->allow_extra_args(false)->group("");
    app.add_option("--scratch-root", given.scratch_root)->group("");
    app.add_option(report_channel_option, given.report_channel)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit() prints the help or the error message. It gives 0 for --help and the library's own
        // nonzero codes for errors, which all become 2.
        int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    return std::nullopt;
}

std::vector<std::string> selected_checks(const validate_options& given, std::string& error)
{
    // Patterns are checked before any selection, so a misspelt --skip is reported rather than
    // silently skipping nothing.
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
        // No --only means every check is wanted, and --skip wins where both match. Walking the
        // catalogue lists a check once even if several patterns select it.
        bool wanted = given.only.empty() || std::any_of(given.only.begin(), given.only.end(), selects);
        bool unwanted = std::any_of(given.skip.begin(), given.skip.end(), selects);
        if (wanted && !unwanted) {
            chosen.push_back(check.name);
        }
    }
    if (chosen.empty()) {
        // `error` is written only on failure, so the caller passes it in empty.
        error = "--only and --skip leave no check to run";
    }
    return chosen;
}

}  // namespace validator
