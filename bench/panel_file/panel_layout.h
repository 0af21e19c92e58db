#pragma once

// A panel layout in the simulator family's panel.cfg convention:
//
//   [Window00]
//   size=1320,660
//   gauge00=ZEL2_VSI!ZEL2_VSI, 700, 20, 200, 200
//
// Each [WindowNN] section is one panel window; its gaugeNN lines place a
// gauge (module file name, '!', gauge name) at x, y in the window's units,
// scaled to w by h. Both w and h may be left out: without h the gauge keeps
// its own proportions at width w, without w and h it is drawn at its own size.
//
// A window's units are its size= (the bench's own, in pixels) or size_mm=
// (as panel builders write it; one number: the height follows the
// background's proportions). A 2D window is drawn one pixel a unit, its
// background bitmap (file=, or the largest file_NNNN=) stretched over it. A
// [VcockpitNN] section places gauges on a texture of pixel_size= pixels: its
// units are scaled to the texture.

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
    std::string key;            // "gauge03" as the line writes it; empty: not from a panel file
};

struct panel_window {
    std::string section;  // "Window00"
    int width = 0;        // the picture, in pixels; 0: from the background
    int height = 0;
    std::vector<panel_gauge> gauges;  // in drawing order
    // What panel builders write beside the gauges; none of it changes a
    // layout that gives only size= and gaugeNN= lines.
    bool virtual_cockpit = false;  // a [VcockpitNN] section
    std::string title;             // from [Window Titles]; may be empty
    int units_width = 0;           // the gauges' units; 0: the picture's pixels
    int units_height = 0;          // 0 with units_width: follows the background
    std::string background;        // file= name, beside the panel file
    std::string texture;           // a virtual cockpit's texture= name
    std::optional<uint32_t> background_colour;  // background_color=r,g,b as 0xRRGGBB
    std::string ident, position, visible, window_size_ratio;  // as written
    int line = 0;                  // of the section header
};

struct panel_layout {
    std::vector<panel_window> windows;
    std::string file;    // the panel file as messages name it
    std::string folder;  // the panel file's folder, where backgrounds are; empty: built in
    // "file:line: what", once for each thing the bench reads but does not use.
    std::vector<std::string> notes;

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
