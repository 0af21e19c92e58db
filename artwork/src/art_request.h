#pragma once

// What a painter is asked for and what it gives back: one bitmap of a
// gauge, found by its id in the module's own chain, drawn on a canvas with
// the rules for reducing it to the bitmap's depth.

#include "canvas.h"
#include "gauge_tables.h"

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

}  // namespace art
