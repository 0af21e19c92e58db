/*
 * Declares `run`, the scenario flight that ends in a report, and binds its options to one shared
 * run_options object. Nothing is loaded or checked against the disk here: parsing fills the
 * fields, and the returned function then passes them to bench::run_command. That function owns the
 * object together with whoever copies it, so it must be kept until parsing is over.
 */
#include "subcommand.h"

#include "run_command.h"

#include <memory>

subcommand add_run_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::run_options>();
    CLI::App* command =
        program.add_subcommand("run", "fly a panel through a scenario and write an HTML report with PNG frames");
    // Neither the panel nor the scenario is required; an option left out leaves its field at the
    // value run_options starts with.
    command->add_option("--panel", options->panel, "panel layout, panel.cfg convention (default: the built-in panel)");
    command->add_option("--scenario", options->scenario, "scenario, JSON (default: the built-in scenario of a minute)");
    command->add_option("--responses", options->responses,
                        "how the host answers the key events: a responses file (JSON), default (the built-in one) or "
                        "none (default: what the scenario names, or none)");
    // capture_default_str copies the field's present value into the help, so it must come after
    // the options object has been made.
    command->add_option("--out", options->out, "report folder")->capture_default_str();
    command->add_option("--every", options->every, "keep a picture of every Nth frame (default: two a second)");
    command->add_flag("--quiet", options->quiet, "no progress line");
    command->add_flag("--force", options->force, "also replace a report of an earlier gauge-bench whose marker lists no files (one holding only what the bench wrote is replaced anyway)");
    command->add_flag("--allow-module-paths", options->allow_module_paths,
                          "let the panel.cfg name module files by path, not only by name in the gauges folder");
    // The defaults of this limit and the next are written into the help as plain text, not read
    // from the fields, so a change to either in run_options needs the same change here.
    command->add_option("--max-pictures", options->max_pictures,
                            "most gauge pictures the run may write (default 20000)");
    command->add_option("--max-megabytes", options->max_megabytes,
                            "most megabytes of pictures the report may take on disk (default 2048)");
    command->add_flag("--lossless", options->lossless,
                          "every distinct picture whole, in a PNG of its own, for other tools to open (the default "
                          "sheets of changed parts give the same pixels in far fewer, smaller files)");
    // The references point into the shared object, not at locals, so they remain valid after this
    // function returns.
    add_placeholder_options(*command, options->strict, options->skip);
    command->add_flag("--trace", options->trace,
                      "write every call the modules make to trace.jsonl beside the report (within its disk budget); "
                      "the report shows the calls of its sampled frames and the gauges' tables on their dials");
    command->add_flag("--allow-unknown", options->allow_unknown,
                          "go on when the scenario sets a value no gauge reads, writes a name none registered or "
                          "has entries after its end, or a gauge lies wholly outside its window");
    command->add_option("--gauges", options->gauges_folder,
                            "folder where modules are looked up by name (default: the gauges folder beside this "
                            "program's)");
    return {command, [options] { return bench::run_command(*options); }};
}
