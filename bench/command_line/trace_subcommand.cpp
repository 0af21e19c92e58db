/*
 * Declares `trace`, which lists the calls modules make during a short flight. Its options are
 * bound to a shared trace_options object that parsing fills and the returned function passes to
 * bench::trace_command.
 */
#include "subcommand.h"

#include "trace_command.h"

#include <memory>

subcommand add_trace_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::trace_options>();
    CLI::App* command = program.add_subcommand(
        "trace", "every call the modules make in a short flight (install, N cycles, kill), one line each, in order");
    // Optional: with no target the field stays as trace_options set it up.
    command->add_option("target", options->target,
                        "module name, module file (.gau) or panel layout (.cfg); default: the built-in panel");
    // Each --set takes a single value, so a target written after it is still read as the target.
    // The option may be repeated, and each value is appended to the vector.
    command->add_option("--set", options->variables, "host variable, NAME=VALUE or TOKEN=VALUE; repeatable")
        ->allow_extra_args(false);
    command->add_option("--named", options->named, "named variable written before every cycle, NAME=VALUE")
        ->allow_extra_args(false);
    // The default shown in the help comes from the field itself, so there is no second copy to
    // keep in step.
    command->add_option("--cycles", options->cycles, "update-and-draw cycles between the start and the kill")
        ->capture_default_str();
    command->add_option("--gauge", options->gauge, "only this gauge's calls (as the panel names it)");
    command->add_flag("--json", options->json, "one JSON object a line, as run --trace writes trace.jsonl");
    command->add_flag("--allow-unknown", options->allow_unknown,
                      "go on when a value is set that no gauge reads, or a named variable none registered");
    command->add_flag("--allow-module-paths", options->allow_module_paths, "let a panel.cfg name module files by path");
    command->add_option("--gauges", options->gauges_folder,
                        "folder where modules are looked up by name (default: the gauges folder beside this "
                        "program's)");
    return {command, [options] { return bench::trace_command(*options); }};
}
