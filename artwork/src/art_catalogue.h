#pragma once

// Which drawing makes which bitmap: each gauge's art is one function that
// is asked for one bitmap at a time, and finds out which element (and which
// part of it: a frame, a strip or its window) the bitmap belongs to from the
// module's own chain.

#include "canvas.h"
#include "gauge_tables.h"

#include <optional>
#include <span>
#include <string>

namespace art {

struct art_request {
    const gauge_tables& gauge;
    int32_t id = 0;
    bitmap_shape shape;
    std::string caption;  // the face's caption where the module's build names one

    const ELEMENT_HEADER& element() const { return gauge.element_showing(id); }
    // Where the element stands in the chain, root = 0.
    int chain_index() const;
    // Which of the element's bitmaps: the frame of an icon, 0 for a strip or
    // texture and 1 for its window or mask, 0 for every other kind.
    int part() const { return id - element().bitmap_id; }
};

struct bitmap_art {
    canvas picture;
    flatten_rules rules;
    int palette_colours = 256;  // for 8-bit bitmaps
};

using gauge_painter = bitmap_art (*)(const art_request&);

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
