#pragma once

// What render, click and serve take as their TARGET: a panel layout
// (.cfg), a module file (.gau, or any path), a module name looked up in the
// gauges folder, or nothing: the built-in panel.

#include "panel_layout.h"

#include <string>

namespace bench {

panel_layout target_layout(const std::string& target, const panel_layout_options& layout_options = {});

// The same with every module file made an absolute path, for a caller that
// later works in another folder.
panel_layout resolved_target_layout(const std::string& target, const panel_layout_options& layout_options = {});

// Ends with `suffix` (lower case), ignoring the case of `text`.
bool ends_with_folded(const std::string& text, const std::string& suffix);

}  // namespace bench
