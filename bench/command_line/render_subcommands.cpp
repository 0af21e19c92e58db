/*
 * Declares `render` and `click`, which drive gauges at given values and differ in what they report
 * afterwards. Both bind their shared options through add_target_options, click into the
 * target_options nested inside its own click_options. Parsing fills the objects later, and each
 * returned function holds its object by shared pointer until it hands it to bench::render_command
 * or bench::click_command.
 */
#include "subcommand.h"

#include "render_options.h"

#include <memory>

// render and click read the same options for the values shown.
namespace {

// `options` is bound by reference, field by field, so it must live on the heap object that the
// returned function keeps. The help for --out comes from the caller because the default differs:
// render writes to out/render, click writes no pictures.
void add_target_options(CLI::App& command, bench::target_options& options, const std::string& out_help)
{
    // One NAME=VALUE for each --set. Otherwise `--set 65=1905 ZEL2_VSI` would take the module name
    // as a second value and leave the positional target empty.
    command.add_option("--set", options.variables,
                       "host variable by name or token, NAME=VALUE or TOKEN=VALUE (vertical_speed=1905, 65=1905); "
                       "repeatable; the names are in catalogue/host_catalogue.json and `inspect`")
        ->allow_extra_args(false);
    command.add_option("--named", options.named,
                       "named variable written as another party would, NAME=VALUE (collextive=1), before every cycle; "
                       "repeatable")
        ->allow_extra_args(false);
    // The default in the help is read from options.frames at this moment, so it follows the
    // field's initial value.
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
    add_placeholder_options(command, options.strict, options.skip);
    command.add_option("--responses", options.responses,
                       "how the host answers the key events at each cycle: a responses file (JSON), default (the "
                       "built-in one) or none (the default)");
}

}  // namespace

subcommand add_render_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::target_options>();
    CLI::App* command =
        program.add_subcommand("render", "draw one module, or a panel, at given values: one PNG per gauge");
    // Not required, so without a target the field keeps its initial value.
    command->add_option("target", options->target,
                               "module name (ZEL2_VSI), module file (.gau) or panel layout (.cfg); "
                               "default: the built-in panel");
    add_target_options(*command, *options, "folder for the pictures (default: out/render)");
    // The flag takes no value and sets pictures to false, so a callback does the inversion. It
    // holds its own copy of the shared pointer.
    command->add_flag_callback("--no-pictures", [options] { options->pictures = false; }, "write no pictures");
    return {command, [options] { return bench::render_command(*options); }};
}

subcommand add_click_subcommand(CLI::App& program)
{
    auto options = std::make_shared<bench::click_options>();
    CLI::App* command = program.add_subcommand(
        "click", "click a gauge pixel: the area hit, its cursor and tooltip, the key events sent, the state after");
    // CLI11 fills positionals in the order they are declared, so `click ZEL2_VSI 120 80` gives the
    // target, then x 120 and y 80. Reordering these three declarations changes the command's
    // syntax.
    command->add_option("target", options->target.target, "module name, module file (.gau) or panel layout (.cfg)")
        ->required();
    command->add_option("x", options->x, "gauge pixel, from the dial face's left edge")->required();
    command->add_option("y", options->y, "gauge pixel, from the dial face's top edge")->required();
    command->add_option("--gauge", options->gauge, "which gauge of a panel to click");
    add_target_options(*command, options->target, "folder for pictures of the state after the click (default: none)");
    return {command, [options] { return bench::click_command(*options); }};
}
