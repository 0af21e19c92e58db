#pragma once

// Reading a module's records as data: the bitmaps its chain names, and the
// sizes of its bitmap resources where the build has them.
#include "gauge_records.h"
#include "pe_image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace module_file {

struct named_bitmap {
    uint32_t id;
    std::string role;     // "bitmap", "frame 2", "strip", "window", "texture", "mask"
    std::string element;  // "element 1 (needle 0x1400)"
    size_t element_index;
};

std::vector<named_bitmap> bitmaps_named_by(const std::vector<ELEMENT_HEADER*>& chain);

// Sizes of the module's bitmap resources in language 1033, by id.
std::map<uint32_t, bitmap_shape> bitmap_shapes(const pe_image& image);

}  // namespace module_file
