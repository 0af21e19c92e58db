#pragma once

// A panel layout in the simulator family's panel.cfg convention:
//
//   [Window00]
//   size=1320,660
//   gauge00=ZEL2_VSI!ZEL2_VSI, 700, 20, 200, 200
//
// Each [WindowNN] section is one panel window; its gaugeNN lines place a
// gauge (module file name, '!', gauge name) at x, y in window pixels, scaled
// to w by h. Both w and h may be left out: without h the gauge keeps its own
// proportions at width w, without w and h it is drawn at its own size.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct panel_gauge {
    std::string module_name;  // the module file's name without ".gau"
    std::string module_path;  // the module file itself, or empty: <gauges folder>/<module_name>.gau
    std::string gauge_name;   // the gauge inside it; empty: whichever it holds
    int x = 0;
    int y = 0;
    std::optional<int> width;   // in window pixels; none: the gauge's own
    std::optional<int> height;  // none: in the gauge's own proportions
    std::string source;         // "file:line", for messages about this gauge
};

struct panel_window {
    std::string section;  // "Window00"
    int width = 0;
    int height = 0;
    std::vector<panel_gauge> gauges;  // in drawing order
};

struct panel_layout {
    std::vector<panel_window> windows;

    std::vector<const panel_gauge*> all_gauges() const;
};

struct panel_layout_options {
    // A module is a name looked up in the gauges folder; only with this may a
    // panel name a module file by path (folders, "..", a drive).
    bool allow_module_paths = false;
};

// Reads a layout; `file_label` names the text in messages ("panel.cfg").
// Throws bench_error "file:line: what was expected" for a malformed line, a
// size or place beyond the bench's limits (input_limits.h), or a module
// named by path.
panel_layout parse_panel_layout(std::string_view text, const std::string& file_label,
                                const panel_layout_options& options = {});

panel_layout read_panel_layout_file(const std::string& path, const panel_layout_options& options = {});

// The built-in layout: all fourteen gauges in one window.
panel_layout default_panel_layout();
std::string_view default_panel_text();

// A layout of one module file at its own size, for render and click.
// `module_path` may be empty: the module is then looked up by name.
panel_layout single_module_layout(const std::string& module_name, const std::string& module_path);

}  // namespace bench
