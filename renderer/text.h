#pragma once

#include "composition.h"
#include "gauge_records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace render::detail {

// The font files tried for a weight, in order: the folder in the
// GAUGE_FONT_DIR environment variable when it is set (and then only that),
// else Debian's Liberation Sans (under Wine also through its Z: drive), then
// Windows' own Arial.
std::vector<std::filesystem::path> font_candidates(int32_t weight);

// The string element's text in its box (gauge_geometry.h's place_text).
// Throws std::runtime_error listing the files tried when no font is found.
void draw_text(const target& to, const ELEMENT_STRING& string, const std::string& text);

}  // namespace render::detail
