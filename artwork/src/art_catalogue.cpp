/*
 * Turns one bitmap request into finished file bytes. The gauge's name leads through the module
 * catalogue to a painter's name and from there to the function that draws. The drawing must match
 * the requested size before it is flattened under the painter's own rules and encoded at the
 * requested depth. Whatever cannot be matched on the way ends in an art_error.
 */
#include "art_catalogue.h"

#include "art/gauge_art.h"
#include "art_error.h"
#include "bitmap_file.h"

#include "module_catalogue.h"

#include <string_view>

namespace art {

int art_request::chain_index() const
{
    // Elements are matched by address, not content, so two identical needles in one chain still
    // get their own index. A result of -1 falls into a painter's default case, as in paint_vsi.
    const auto& chain = gauge.chain();
    const ELEMENT_HEADER* wanted = &element();
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

gauge_painter painter_for(const std::string& gauge_name)
{
    const module_catalogue::module* entry = module_catalogue::find(gauge_name);
    if (entry == nullptr) {
        throw art_error("no artwork is drawn for the gauge " + gauge_name + ": it is not in this tree's module catalogue");
    }
    for (const named_painter& painter : catalogue_painters()) {
        // The string_view makes this compare text; two bare char pointers would compare addresses.
        if (painter.name == std::string_view(entry->painter)) {
            return painter.paint;
        }
    }
    throw art_error("the painter " + std::string(entry->painter) + " of the gauge " + gauge_name + " is not built");
}

std::vector<uint8_t> draw_bitmap(const art_request& request)
{
    bitmap_art drawn = painter_for(request.gauge.gauge_name())(request);
    if (drawn.picture.width() != request.shape.width || drawn.picture.height() != request.shape.height) {
        throw art_error(request.gauge.gauge_name() + ": the art for bitmap " + std::to_string(request.id) + " came out " +
                        std::to_string(drawn.picture.width()) + " x " + std::to_string(drawn.picture.height()) +
                        ", expected " + std::to_string(request.shape.width) + " x " + std::to_string(request.shape.height));
    }
    const flat_image flat = drawn.picture.flatten(drawn.rules);
    switch (request.shape.depth) {
    case 8:
        return encode_bmp_8(reduce_to_palette(flat, drawn.palette_colours));
    case 16:
        return encode_bmp_16(flat);
    case 24:
        return encode_bmp_24(flat);
    default:
        throw art_error("depth " + std::to_string(request.shape.depth) + " is not 8, 16 or 24");
    }
}

}  // namespace art
