#pragma once

// Reading a module's records as data: the bitmaps its chain names, each with
// the element and the part of it that names it.
#include "gauge_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct named_bitmap {
    uint32_t id;
    std::string role;     // "bitmap", "frame 2", "strip", "window", "texture", "mask"
    std::string element;  // "element 1 (needle 0x1400)"
    size_t element_index;
};

std::vector<named_bitmap> bitmaps_named_by(const std::vector<ELEMENT_HEADER*>& chain);

}  // namespace standin
