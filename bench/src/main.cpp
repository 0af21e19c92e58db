// gauge-bench: loads the gauge modules on the stand-in host, flies them
// through a scenario and draws them, renders one module at given values,
// clicks a gauge pixel, and hands `validate` to the module validator.

#include "bench_error.h"
#include "commands.h"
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

#if defined(_WIN32)
// A Windows shell hands "*.gau" to the program as it is; with this set the C
// runtime expands it before main, as a Unix shell would.
extern "C" {
// The MinGW runtime looks this variable up by name, so it must stay a global with exactly this
// name and C linkage.
int _dowildcard = -1;
}
#endif

namespace {

// Adds the options that render and click share. CLI11 keeps references to the fields of options
// and fills them during parsing, so the struct must outlive the parse. The help for --out is
// passed in because the two commands have different defaults.
void add_target_options(CLI::App& command, bench::target_options& options, const std::string& out_help)
{
    // With extra arguments off, each --set takes one value and is repeated for more. Otherwise a
    // list option would also swallow the words after it: in "--set 65=1905 ZEL2_VSI" the module
    // name would be read as a second value.
    command.add_option("--set", options.variables,
                       "host variable by name or token, NAME=VALUE or TOKEN=VALUE (vertical_speed=1905, 65=1905); "
                       "repeatable; the names are in catalogue/host_catalogue.json and `inspect`")
        ->allow_extra_args(false);
    // One value per --named, for the same reason.
    command.add_option("--named", options.named,
                       "named variable written as another party would, NAME=VALUE (collextive=1), before every cycle; "
                       "repeatable")
        ->allow_extra_args(false);
    command.add_option("--frames", options.frames, "update-and-draw cycles to drive before reporting")
        ->capture_default_str();
    command.add_flag("--json", options.json, "print the gauges' element values, texts, hide bits and events as JSON");
    command.add_option("--out", options.out, out_help);
    command.add_flag("--allow-unknown", options.allow_unknown,
                     "go on when a value is set that no gauge reads, or a named variable none registered");
    command.add_option("--gauges", options.gauges_folder,
                       "folder where modules are looked up by name (default: the gauges folder beside this program's)");
    command.add_flag("--allow-module-paths", options.allow_module_paths,
                     "let a panel.cfg name module files by path, not only by name in the gauges folder");
}

int validate(int argc, char** argv)
{
    return validate_command(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    // The validator reads its own options.
    if (argc >= 2 && std::strcmp(argv[1], "validate") == 0) {
        // Dropping the program's own name makes "validate" the validator's argv[0]: "gauge-bench
        // validate a.gau" arrives there as two arguments, "validate" and "a.gau".
        return validate(argc - 1, argv + 1);
    }

    // Everything below may load modules; the validator has workers of its own for that.
    bench::install_fault_handler();

    CLI::App app{"gauge-bench: flies, draws and clicks the gauge modules on the stand-in host"};
    // Exactly one command per call, so at most one branch of the dispatch at the end can run.
    app.require_subcommand(1);
    // Paths such as /work/panel.cfg are arguments, also on Windows (and under Wine).
    app.allow_windows_style_options(false);

    // The option structs are locals of main because the parser writes into them by reference and
    // the commands read them after parsing.
    bench::run_options run;
    CLI::App* run_command =
        app.add_subcommand("run", "fly a panel through a scenario and write an HTML report with PNG frames");
    run_command->add_option("--panel", run.panel, "panel layout, panel.cfg convention (default: the built-in panel)");
    run_command->add_option("--scenario", run.scenario, "scenario, JSON (default: the built-in scenario of a minute)");
    // capture_default_str puts the field's present value into the help, so the default is kept in
    // the struct alone.
    run_command->add_option("--out", run.out, "report folder")->capture_default_str();
    // This default is spelled out in the help text, as are those of the two limits below; changing
    // one means changing its text too.
    run_command->add_option("--every", run.every, "keep a picture of every Nth frame (default: two a second)");
    run_command->add_flag("--quiet", run.quiet, "no progress line");
    run_command->add_flag("--force", run.force, "replace a previous report of gauge-bench in the --out folder");
    run_command->add_flag("--allow-module-paths", run.allow_module_paths,
                          "let the panel.cfg name module files by path, not only by name in the gauges folder");
    run_command->add_option("--max-pictures", run.max_pictures,
                            "most gauge pictures the run may write (default 20000)");
    run_command->add_option("--max-megabytes", run.max_megabytes,
                            "most megabytes of pictures the report may take on disk (default 2048)");
    run_command->add_flag("--lossless", run.lossless,
                          "every distinct picture whole, in a PNG of its own, for other tools to open (the default "
                          "sheets of changed parts give the same pixels in far fewer, smaller files)");
    run_command->add_flag("--allow-unknown", run.allow_unknown,
                          "go on when the scenario sets a value no gauge reads, writes a name none registered or "
                          "has entries after its end, or a gauge lies wholly outside its window");
    run_command->add_option("--gauges", run.gauges_folder,
                            "folder where modules are looked up by name (default: the gauges folder beside this "
                            "program's)");

    // The target may be left out here, while click below requires one.
    bench::target_options render;
    CLI::App* render_command =
        app.add_subcommand("render", "draw one module, or a panel, at given values: one PNG per gauge");
    render_command->add_option("target", render.target,
                               "module name (ZEL2_VSI), module file (.gau) or panel layout (.cfg); "
                               "default: the built-in panel");
    add_target_options(*render_command, render, "folder for the pictures (default: out/render)");
    // The field says whether to write pictures and the flag says not to, so a callback sets it to
    // false instead of binding the flag to it.
    render_command->add_flag_callback("--no-pictures", [&render] { render.pictures = false; }, "write no pictures");

    // Holds a target_options inside it, so the shared options are bound to click.target and those
    // for the pixel to click itself.
    bench::click_options click;
    CLI::App* click_command = app.add_subcommand(
        "click", "click a gauge pixel: the area hit, its cursor and tooltip, the key events sent, the state after");
    click_command->add_option("target", click.target.target, "module name, module file (.gau) or panel layout (.cfg)")
        ->required();
    // Positional arguments are filled in the order they are added: target, x, y.
    click_command->add_option("x", click.x, "gauge pixel, from the dial face's left edge")->required();
    click_command->add_option("y", click.y, "gauge pixel, from the dial face's top edge")->required();
    // Not required by the parser, since a target may also be a single module.
    click_command->add_option("--gauge", click.gauge, "which gauge of a panel to click");
    add_target_options(*click_command, click.target, "folder for pictures of the state after the click (default: none)");

    // Its exit code carries the result of the comparison, which is why errors of this command get
    // a code of their own further down.
    bench::compare_options compare;
    CLI::App* compare_command = app.add_subcommand(
        "compare", "compare two runs' reports: element values and pictures, frame by frame; exit 1 when they differ");
    compare_command->add_option("a", compare.a, "report folder of one run (or a stored reference)")->required();
    compare_command->add_option("b", compare.b, "report folder of the other run")->required();
    compare_command->add_option("--out", compare.out, "folder for the comparison's page")->capture_default_str();
    compare_command->add_option("--tolerance", compare.tolerance,
                                "channel levels a pixel may differ by and still count as the same")
        ->capture_default_str();
    compare_command->add_flag("--force", compare.force, "replace a previous comparison of gauge-bench in --out");

    // Takes its own short list of options instead of add_target_options, as it reports what a
    // module declares and needs no values or cycles.
    bench::inspect_options inspect;
    CLI::App* inspect_command = app.add_subcommand(
        "inspect", "everything a module declares: elements, sources by name, calibration, mouse list, variables, "
                   "bitmaps, version");
    inspect_command->add_option("target", inspect.target, "module name (ZEL2_VSI) or module file (.gau)")->required();
    inspect_command->add_flag("--json", inspect.json, "print it as JSON");
    inspect_command->add_option("--gauges", inspect.gauges_folder,
                                "folder where modules are looked up by name (default: the gauges folder beside this "
                                "program's)");
    // The layout can be given as the target or with --panel; both fields go to serve_command as
    // they were typed.
    bench::serve_options serve;
    CLI::App* serve_command = app.add_subcommand(
        "serve", "the live workbench: the panel in a browser on 127.0.0.1, flown, stepped and clicked by hand");
    serve_command->add_option("target", serve.target,
                              "module name, module file (.gau) or panel layout (.cfg); default: the built-in panel");
    serve_command->add_option("--panel", serve.panel, "panel layout, panel.cfg convention (the same as a .cfg TARGET)");
    serve_command->add_option("--port", serve.port, "port on 127.0.0.1; 0 picks a free one")->capture_default_str();
    serve_command->add_option("--scenario", serve.scenario, "scenario loaded at the start (JSON), paused at frame 0");
    serve_command->add_option("--gauges", serve.gauges_folder,
                              "folder where modules are looked up by name (default: the gauges folder beside this "
                              "program's)");

    // Registered for the help and for the list of command names checked below. A command line that
    // begins with validate has already been handed over at the top of main. Extras are allowed
    // because the validator's options are not known to this parser.
    app.add_subcommand("validate", "check gauge modules before they reach a panel (options: validate --help)")
        ->allow_extras();

    // The usage line names the program as the user would write its path:
    // as typed to the launcher that runs it under Wine, else as started.
    const char* typed_as = std::getenv("GAUGE_BENCH_TYPED_AS");
    // The variable comes from the environment, so an empty value or one of 4096 bytes or more is
    // passed over and argv[0] is used instead. An accepted value is still cut to 400 characters
    // and has its control bytes written out before it appears in the help.
    if (typed_as != nullptr && *typed_as != '\0' && std::strlen(typed_as) < 4096) {
        app.name(bench::message_excerpt(typed_as, 400));
    } else if (argc >= 1 && argv[0] != nullptr) {
        app.name(bench::shown_path(argv[0]));
    }
    // A mistyped command is named with the nearest one, not met with "a subcommand is required".
    if (argc >= 2 && argv[1] != nullptr && argv[1][0] != '-') {
        // Words that begin with a dash, such as --help, do not come here and are left to the
        // parser.
        std::vector<std::string> names;
        // The empty filter makes CLI11 return all registered subcommands. Called without an
        // argument, it would return those already parsed, and nothing has been parsed yet.
        for (const CLI::App* command : app.get_subcommands({})) {
            names.push_back(command->get_name());
        }
        if (std::find(names.begin(), names.end(), argv[1]) == names.end()) {
            std::string list;
            for (const std::string& name : names) {
                list += (list.empty() ? "" : ", ") + name;
            }
            // May find no name close enough; the message then leaves out the suggestion and still
            // lists the commands.
            auto nearest = host_catalogue::nearest_name(argv[1], names);
            // The strings built inside this call live until it has returned, so their c_str()
            // pointers hold while the line is printed.
            std::fprintf(stderr, "gauge-bench: %s%s is not a command; the commands are %s (%s --help)\n",
                         nearest ? ("did you mean " + *nearest + "? ").c_str() : "",
                         ("'" + bench::message_excerpt(argv[1]) + "'").c_str(), list.c_str(), app.get_name().c_str());
            // The code CLI11 itself uses for arguments it did not expect.
            return static_cast<int>(CLI::ExitCodes::ExtrasError);
        }
    }
    // --help comes out of parse() as an exception as well. app.exit() prints the help or the error
    // and returns the matching code, which is 0 for help.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    // compare says 1 for runs that differ; what it could not compare is 2.
    const int refused = *compare_command ? 2 : 1;
    try {
        // A subcommand converts to true once it has been parsed, so these tests must stay after
        // parse(). The command's return value becomes the exit code of the program.
        if (*run_command) {
            return bench::run_command(run);
        }
        if (*compare_command) {
            return bench::compare_command(compare);
        }
        if (*render_command) {
            return bench::render_command(render);
        }
        if (*click_command) {
            return bench::click_command(click);
        }
        if (*inspect_command) {
            return bench::inspect_command(inspect);
        }
        if (*serve_command) {
            return bench::serve_command(serve);
        }
    } catch (const bench::bench_error& error) {
        // The message goes to standard error, which keeps standard output free for results such as
        // --json.
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    } catch (const standin::host_error& error) {
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    } catch (const std::exception& error) {
        // Takes the remaining standard exceptions, such as std::bad_alloc or a filesystem error,
        // so that they too end in one line and an exit code.
        std::fprintf(stderr, "gauge-bench: %s\n", bench::with_paths_shown(error.what()).c_str());
        return refused;
    }
    // Reached when none of the commands tested above was the one parsed.
    return 0;
}
