/*
 * Declares `compare` on the program's command line. CLI11 keeps references to the fields of a
 * shared options object and fills them while parsing; the returned function holds that object and
 * runs bench::compare_command on it.
 */
#include "subcommand.h"

#include "compare_command.h"

#include <memory>

subcommand add_compare_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::compare_options>();
    CLI::App* command = program.add_subcommand(
        "compare", "compare two runs' reports: element values and pictures, frame by frame; exit 1 when they differ");
    command->add_option("a", options->a, "report folder of one run (or a stored reference)")->required();
    command->add_option("b", options->b, "report folder of the other run")->required();
    command->add_option("--out", options->out, "folder for the comparison's page")->capture_default_str();
    command->add_option("--tolerance", options->tolerance,
                                "channel levels a pixel may differ by and still count as the same")
        ->capture_default_str();
    command->add_flag("--force", options->force, "also replace a comparison of an earlier gauge-bench whose marker lists no files (one holding only what the bench wrote is replaced anyway)");
    // A refusal gets status 2 here, because compare_command itself returns 1 for runs that differ.
    return {command, [options] { return bench::compare_command(*options); }, 2};
}
