/*
 * Declares `layout`, which gathers the edits to a panel.cfg for bench::layout_command, and holds
 * the two placeholder options that other subcommands add to their own.
 */
#include "subcommand.h"

#include "layout_command.h"

#include <memory>

// Both variables are bound by reference, so the caller must keep them alive until the command line
// has been parsed.
void add_placeholder_options(CLI::App& command, bool& strict, std::vector<std::string>& skip)
{
    command.add_flag("--strict", strict,
                     "refuse a panel with a gauge whose module cannot be loaded (default: draw it as a placeholder)");
    // One NAME for each --skip: without this limit CLI11 lets a vector option take the words after
    // it too, such as a positional target.
    command.add_option("--skip", skip, "module or gauge NAME drawn as a placeholder instead of loaded; repeatable")
        ->allow_extra_args(false);
}

subcommand add_layout_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::layout_options>();
    CLI::App* command = program.add_subcommand(
        "layout", "move, add and remove gauges in a panel.cfg, every other byte of it kept (the previous file kept "
                  "as .bak)");
    command->add_option("panel", options->panel, "the panel.cfg to change")->required();
    // Two words for each --move, as in `--move WINDOW/gauge03 10,20`; a second move needs its own
    // --move.
    command->add_option("--move", options->moves, "WINDOW/gaugeNN x,y[,w,h]: a gauge line's place (and size); repeatable")
        ->expected(2)
        ->allow_extra_args(false);
    command->add_option("--add", options->adds,
                        "WINDOW/module!gauge x,y[,w,h]: a gauge line added, numbered on from the window's last "
                        "gaugeNN; repeatable")
        ->expected(2)
        ->allow_extra_args(false);
    command->add_option("--remove", options->removes, "WINDOW/gaugeNN: a gauge line removed; repeatable")
        ->allow_extra_args(false);
    return {command, [options] { return bench::layout_command(*options); }};
}
