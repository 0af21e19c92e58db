#pragma once

// The background bitmap a panel builder names with file= for a window,
// looked up beside the panel file and read with the renderer's one bitmap
// reader and its limits.

#include "gauge_renderer.h"

#include <optional>
#include <string>

namespace bench {

struct panel_layout;
struct panel_window;

struct loaded_background {
    std::optional<render::bitmap> image;  // none: drawn without
    std::string warning;                  // why not, "file:line: ..."; empty when read
};

// The window's background, looked up beside the panel file (the name's letter
// case need not match, as on Windows). Never throws for the file: a missing
// or unreadable bitmap is a warning and the window is drawn without it.
loaded_background load_background(const panel_layout& layout, const panel_window& window, const std::string& file_label);

}  // namespace bench
