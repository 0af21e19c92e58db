// gauge-bench: loads the gauge modules on the stand-in host, flies them
// through a scenario and draws them, renders one module at given values,
// clicks a gauge pixel, and hands `validate` to the module validator.

#include "bench_error.h"
#include "subcommand.h"
#include "fault_handler.h"
#include "host_catalogue.h"
#include "message_text.h"
#include "program_paths.h"
#include "host_error.h"

#include "validate_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#if defined(_WIN32)
// A Windows shell hands "*.gau" to the program as it is; with this set the C
// runtime expands it before main, as a Unix shell would.
extern "C" {
int _dowildcard = -1;
}
#endif

namespace {

// The program as the user would write its path: as typed to the launcher
// that runs it under Wine, else as started.
std::string program_as_typed(int argc, char** argv)
{
    const char* typed_as = std::getenv("GAUGE_BENCH_TYPED_AS");
    if (typed_as != nullptr && *typed_as != '\0' && std::strlen(typed_as) < 4096) {
        return bench::message_excerpt(typed_as, 400);
    }
    return argc >= 1 && argv[0] != nullptr ? bench::shown_path(argv[0]) : std::string("gauge-bench");
}

// The validator's usage line names it "<program> validate".
int validate(int argc, char** argv, const std::string& program)
{
    std::string name = program + " validate";
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = name.data();
    arguments.push_back(nullptr);
    return validate_command(argc, arguments.data());
}

}  // namespace

int main(int argc, char** argv)
{
    // The validator reads its own options.
    if (argc >= 2 && std::strcmp(argv[1], "validate") == 0) {
        return validate(argc - 1, argv + 1, program_as_typed(argc, argv));
    }

    // Everything below may load modules; the validator has workers of its own for that.
    // The commands that load modules and end by themselves run in a watched
    // copy of the program in the Windows build; validate watches its own
    // workers, and serve answers Ctrl+C and signals itself.
    const bool watched = argc >= 2 && (std::strcmp(argv[1], "run") == 0 || std::strcmp(argv[1], "render") == 0 ||
                                       std::strcmp(argv[1], "click") == 0 || std::strcmp(argv[1], "inspect") == 0);
    if (std::optional<int> status = watched ? bench::watch_from_outside() : std::nullopt) {
        return *status;
    }
    bench::install_fault_handler();

    CLI::App app{"gauge-bench: flies, draws and clicks the gauge modules on the stand-in host"};
    app.require_subcommand(1);
    // Paths such as /work/panel.cfg are arguments, also on Windows (and under Wine).
    app.allow_windows_style_options(false);

    // In the order --help lists them.
    const subcommand subcommands[] = {add_run_subcommand(app),     add_render_subcommand(app),
                                      add_click_subcommand(app),   add_compare_subcommand(app),
                                      add_inspect_subcommand(app), add_serve_subcommand(app),
                                      add_layout_subcommand(app), add_trace_subcommand(app)};

    app.add_subcommand("validate", "check gauge modules before they reach a panel (options: validate --help)")
        ->allow_extras();

    // The usage line names the program as the user would write its path.
    app.name(program_as_typed(argc, argv));
    // A mistyped command is named with the nearest one, not met with "a subcommand is required".
    if (argc >= 2 && argv[1] != nullptr && argv[1][0] != '-') {
        std::vector<std::string> names;
        for (const CLI::App* command : app.get_subcommands({})) {
            names.push_back(command->get_name());
        }
        if (std::find(names.begin(), names.end(), argv[1]) == names.end()) {
            std::string list;
            for (const std::string& name : names) {
                list += (list.empty() ? "" : ", ") + name;
            }
            auto nearest = host_catalogue::nearest_name(argv[1], names);
            std::fprintf(stderr, "gauge-bench: %s%s is not a command; the commands are %s (%s --help)\n",
                         nearest ? ("did you mean " + *nearest + "? ").c_str() : "",
                         ("'" + bench::message_excerpt(argv[1]) + "'").c_str(), list.c_str(), app.get_name().c_str());
            return static_cast<int>(CLI::ExitCodes::ExtrasError);
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    // What a command refuses is exit 1, but compare's 2 (its 1 is runs that differ).
    int refused = 1;
    for (const subcommand& chosen : subcommands) {
        if (*chosen.command) {
            refused = chosen.refused_status;
        }
    }
    try {
        for (const subcommand& chosen : subcommands) {
            if (*chosen.command) {
                return chosen.run();
            }
        }
    } catch (const bench::bench_error& error) {
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    } catch (const standin::host_error& error) {
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    }
    return 0;
}
