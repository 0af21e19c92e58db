#pragma once

// Which drawing makes which bitmap: each gauge's art is one function that
// is asked for one bitmap at a time, and finds out which element (and which
// part of it: a frame, a strip or its window) the bitmap belongs to from the
// module's own chain.

#include "art_request.h"

#include <optional>
#include <span>
#include <string>

namespace art {

// The painter of a gauge, by gauge name, as the module catalogue names it;
// throws art_error for a gauge that has no art.
gauge_painter painter_for(const std::string& gauge_name);

// Every painter the module catalogue names, by name (a file the build
// writes from the catalogue).
struct named_painter {
    const char* name;
    gauge_painter paint;
};
std::span<const named_painter> catalogue_painters();

// One bitmap drawn, reduced and encoded at its depth.
std::vector<uint8_t> draw_bitmap(const art_request& request);

}  // namespace art
