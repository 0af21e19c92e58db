/*
 * Declares `serve` and hands back the call that starts bench::serve_command with the parsed
 * options. The shared options object outlives this function because the returned call holds it,
 * while CLI11 refers to its fields.
 */
#include "subcommand.h"

#include "serve_command.h"

#include <memory>

subcommand add_serve_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::serve_options>();
    CLI::App* command = program.add_subcommand(
        "serve", "the live workbench: the panel in a browser on 127.0.0.1, flown, stepped and clicked by hand");
    command->add_option("target", options->target,
                              "module name, module file (.gau) or panel layout (.cfg); default: the built-in panel");
    // TARGET and --panel fill separate fields and neither excludes the other here; serve_command
    // receives both.
    command->add_option("--panel", options->panel, "panel layout, panel.cfg convention (the same as a .cfg TARGET)");
    // The help shows the port that serve_options starts with, read at this point.
    command->add_option("--port", options->port, "port on 127.0.0.1; 0 picks a free one")->capture_default_str();
    command->add_option("--scenario", options->scenario, "scenario loaded at the start (JSON), paused at frame 0");
    command->add_option("--responses", options->responses,
                        "how the host answers the key events: a responses file (JSON), default or none")
        ->capture_default_str();
    command->add_option("--gauges", options->gauges_folder,
                              "folder where modules are looked up by name (default: the gauges folder beside this "
                              "program's)");
    add_placeholder_options(*command, options->strict, options->skip);
    return {command, [options] { return bench::serve_command(*options); }};
}
