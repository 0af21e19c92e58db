#pragma once

// The layout editor's requests (POST /api/layout...), apart from the rest of
// the protocol: each checks its body whole before the panel changes, and
// answers with the panel's state and, under "layout", the editor's.

#include "live_panel.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace bench {

using layout_operation = std::function<nlohmann::json(live_panel&, const nlohmann::json&)>;

const std::map<std::string, layout_operation>& layout_operations();

// GET /api/background/<window index>: the window's background (its bitmap
// stretched over it, or its colour) as a PNG; refused (400) for a window without one.
std::string window_background_png(const live_panel& panel, const std::string& index);

}  // namespace bench
