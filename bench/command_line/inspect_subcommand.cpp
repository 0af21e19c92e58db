/*
 * Declares `inspect` and returns the call that runs it after parsing. The options object is shared
 * with the returned function, because CLI11 writes into its fields after add_inspect_subcommand
 * has returned.
 */
#include "subcommand.h"

#include "inspect_command.h"

#include <memory>

subcommand add_inspect_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::inspect_options>();
    CLI::App* command = program.add_subcommand(
        "inspect", "everything a module declares: elements, sources by name, calibration, mouse list, variables, "
                   "bitmaps, version");
    command->add_option("target", options->target, "module name (ZEL2_VSI) or module file (.gau)")->required();
    command->add_flag("--json", options->json, "print it as JSON");
    command->add_option("--gauges", options->gauges_folder,
                                "folder where modules are looked up by name (default: the gauges folder beside this "
                                "program's)");
    // With no third value, refused_status stays at its default of 1.
    return {command, [options] { return bench::inspect_command(*options); }};
}
