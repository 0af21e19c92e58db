#pragma once

// render and click: one module or panel driven a few cycles at given values,
// then drawn, or clicked and drawn. Each returns the program's exit status and
// throws bench_error or standin::host_error for what it refuses.

#include <optional>
#include <string>
#include <vector>

namespace bench {

// What render and click share: the gauges and the values they are shown at.
struct target_options {
    std::string target;         // a module name, a module file, a panel.cfg, or empty: the built-in panel
    std::string gauges_folder;  // where modules are looked up by name; empty: beside the program
    std::vector<std::string> variables;  // "65=1500" or "vertical_speed=1500"
    std::vector<std::string> named;      // "collextive=1"
    int frames = 3;
    bool json = false;
    bool allow_unknown = false;  // a variable no gauge reads, a name none registered: go on
    std::optional<std::string> out;  // none: render's default folder, no pictures for click
    bool pictures = true;
    bool allow_module_paths = false;  // a panel.cfg may name module files by path
    bool strict = false;              // a module that cannot be loaded ends the command, no placeholder
    std::vector<std::string> skip;    // module or gauge names drawn as placeholders, not loaded
    std::string responses;  // --responses: a file, "default" or "none"; empty: none
};

struct click_options {
    target_options target;
    std::string gauge;  // which gauge of a panel; empty: the only one
    int x = 0;
    int y = 0;
};

int render_command(const target_options& options);
int click_command(const click_options& options);

}  // namespace bench
