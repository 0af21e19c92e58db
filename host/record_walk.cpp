/*
 * Turns an element chain into a flat list of the bitmap ids it refers to, in chain order and with
 * repeats kept. The kind of each element decides how many consecutive ids follow from its one
 * bitmap_id.
 */
#include "record_walk.h"

#include "gauge_instance.h"

namespace standin {

std::vector<named_bitmap> bitmaps_named_by(const std::vector<ELEMENT_HEADER*>& chain)
{
    std::vector<named_bitmap> named;
    for (size_t index = 0; index < chain.size(); ++index) {
        const ELEMENT_HEADER* element = chain[index];
        std::string who = describe_element(element, index);
        auto id = static_cast<uint32_t>(element->bitmap_id);
        switch (element->kind) {
        case ELEMENT_TYPE_STATIC_IMAGE:
        case ELEMENT_TYPE_NEEDLE:
            named.push_back({id, "bitmap", who, index});
            break;
        case ELEMENT_TYPE_ICON: {
            int32_t count = reinterpret_cast<const ELEMENT_ICON*>(element)->icon_count;
            // Frames take consecutive ids: id 0x1400 with a count of 3 gives 0x1400 to 0x1402. A
            // zero or negative count names nothing, and a huge one stops after 256 frames.
            for (int32_t frame = 0; frame < count && frame < 256; ++frame) {
                named.push_back({id + static_cast<uint32_t>(frame), "frame " + std::to_string(frame), who, index});
            }
            break;
        }
        case ELEMENT_TYPE_MOVING_IMAGE:
            named.push_back({id, "strip", who, index});
            named.push_back({id + 1, "window", who, index});
            break;
        case ELEMENT_TYPE_SPRITE:
            named.push_back({id, "texture", who, index});
            named.push_back({id + 1, "mask", who, index});
            break;
        default:
            break;
        }
    }
    return named;
}

}  // namespace standin
