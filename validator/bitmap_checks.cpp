// The bitmaps the chain names: their ids, and the sizes of the resources
// that hold them measured against the elements that draw them.
#include "record_check_support.h"
#include "record_checks.h"
#include "record_walk.h"
#include "loaded_module.h"

#include <map>

namespace validator::records {

// Holds the records of a gauge module's chain to rules about the bitmaps they draw with. Both
// checks run inside with_module, walk the chain from the module's header and collect what they see
// in a findings object. check_bitmap_ids needs only the records, while check_bitmap_sizes also
// needs the PE file and is skipped when there is none. An absent bitmap is not failed here, since
// pe.bitmaps does that, so the size tests simply pass over it.
check_result check_bitmap_ids(check_context& context)
{
    return with_module(context, "records.bitmap_ids", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        // Maps each id to the first element that claimed it, so that a clash can name both sides.
        std::map<uint32_t, std::string> owner;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            const ELEMENT_HEADER* element = walk.elements[index];
            if (element->kind == ELEMENT_TYPE_STRING) {
                continue;
            }
            std::string who = describe_element(element, index);
            // Zero leaves no remainder, so the range test has to catch it. An id of 0x210 leaves
            // 0x10 and fails, while 0x200 passes.
            if (element->bitmap_id <= 0 || element->bitmap_id % 0x100 != 0) {
                found.fail(who + " names bitmap id " + std::to_string(element->bitmap_id) +
                           "; ids are multiples of 0x100");
            }
        }
        // Goes by the full listing with its roles rather than by each record's bitmap_id alone, so
        // a clash on a secondary bitmap is found too.
        for (const standin::named_bitmap& bitmap : standin::bitmaps_named_by(walk.elements)) {
            // emplace leaves an existing entry alone, so at->second still names the first claimer
            // when the insertion fails.
            auto [at, inserted] = owner.emplace(bitmap.id, bitmap.element);
            if (!inserted) {
                found.fail("bitmap " + hex(bitmap.id) + " is used by both " + at->second + " and " + bitmap.element +
                           " (" + bitmap.role + "); each bitmap belongs to one element");
            }
        }
        found.summary(std::to_string(owner.size()) + " bitmap ids, unique");
    });
}

check_result check_bitmap_sizes(check_context& context)
{
    // Both early returns below share this result and differ only in their message.
    check_result skipped;
    skipped.name = "records.bitmap_sizes";
    skipped.status = check_status::skipped;
    if (context.native_module()) {
        skipped.message = "native modules carry no bitmap resources; sizes are checked in the win32 build";
        return skipped;
    }
    // The reason is not passed on, because pe.format is the check that reports it.
    std::string why;
    const module_file::pe_image* image = context.pe(why);
    if (image == nullptr) {
        skipped.message = "not a PE file (see pe.format)";
        return skipped;
    }
    std::map<uint32_t, module_file::bitmap_shape> shapes = module_file::bitmap_shapes(*image);
    return with_module(context, "records.bitmap_sizes", [&](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        // Gives null for an id without a readable shape, which lets each test below drop out by
        // itself. The pointers stay good because the map is not changed after this.
        auto shape = [&](uint32_t id) -> const module_file::bitmap_shape* {
            auto at = shapes.find(id);
            return at == shapes.end() ? nullptr : &at->second;
        };
        // The first element's bitmap stands for the whole gauge and sets the area the others must
        // lie in. It is null for an empty chain or an absent bitmap, and then the texture centre
        // and placement tests are left out.
        const module_file::bitmap_shape* face = walk.elements.empty() ? nullptr
                                                          : shape(static_cast<uint32_t>(walk.elements[0]->bitmap_id));
        auto size_text = [](const module_file::bitmap_shape& s) { return std::to_string(s.width) + " x " + std::to_string(s.height); };
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            const ELEMENT_HEADER* element = walk.elements[index];
            std::string who = describe_element(element, index);
            auto id = static_cast<uint32_t>(element->bitmap_id);
            const module_file::bitmap_shape* own = shape(id);
            if (element->kind == ELEMENT_TYPE_STRING) {
                continue;
            }
            // Only a note, as pe.bitmaps already fails a missing resource. The loop must move on
            // here because the tests below read through own.
            if (own == nullptr) {
                found.note(who + ": bitmap " + hex(id) + " not found (see pe.bitmaps)");
                continue;
            }
            if (element->kind == ELEMENT_TYPE_NEEDLE) {
                const PIXPOINT& pivot = element->pivot;
                // Pixels count from 0, so in a bitmap 10 wide a pivot at x = 9 passes and one at x
                // = 10 fails.
                if (pivot.x < 0 || pivot.y < 0 || pivot.x >= own->width || pivot.y >= own->height) {
                    found.fail(who + " turns about (" + std::to_string(pivot.x) + ", " + std::to_string(pivot.y) +
                               "), outside its " + size_text(*own) + " bitmap");
                }
            }
            if (element->kind == ELEMENT_TYPE_ICON) {
                int32_t count = reinterpret_cast<const ELEMENT_ICON*>(element)->icon_count;
                // Frame 0 is own itself, so the comparison starts at 1: with id 0x200 and a count
                // of 3 it looks at 0x201 and 0x202. The limit of 256 stops a wild count and keeps
                // the ids below the next multiple of 0x100.
                for (int32_t frame = 1; frame < count && frame < 256; ++frame) {
                    const module_file::bitmap_shape* other = shape(id + static_cast<uint32_t>(frame));
                    if (other != nullptr && (other->width != own->width || other->height != own->height)) {
                        found.fail(who + ": frame " + std::to_string(frame) + " is " + size_text(*other) +
                                   " where frame 0 is " + size_text(*own) + "; an icon's frames are alike in size");
                    }
                }
            }
            if (element->kind == ELEMENT_TYPE_MOVING_IMAGE) {
                auto* strip = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element);
                // The window's bitmap follows the strip's own id directly. Without it there is
                // nothing to measure the strip against.
                if (const module_file::bitmap_shape* window = shape(id + 1)) {
                    // Equal widths leave no travel either: a strip 100 wide cannot move behind a
                    // window 100 wide, while one of 120 has 20 pixels to spare. A strip without
                    // travel passes only if its token and both limits are zero.
                    if (own->width <= window->width &&
                        (strip->source_x.token != 0 || strip->min_x != 0.0 || strip->max_x != 0.0)) {
                        found.fail(who + ": its " + size_text(*own) + " strip cannot move across its " +
                                   size_text(*window) + " window, yet the horizontal axis has a token or a range");
                    }
                    // The same rule for heights, tested apart from the widths, so one strip can
                    // fail on both axes.
                    if (own->height <= window->height &&
                        (strip->source_y.token != 0 || strip->min_y != 0.0 || strip->max_y != 0.0)) {
                        found.fail(who + ": its " + size_text(*own) + " strip cannot move along its " +
                                   size_text(*window) + " window, yet the vertical axis has a token or a range");
                    }
                }
            }
            // Unlike a needle's pivot, a sprite's is measured against the gauge face and not
            // against its own bitmap.
            if (element->kind == ELEMENT_TYPE_SPRITE && face != nullptr) {
                const PIXPOINT& centre = element->pivot;
                if (centre.x < 0 || centre.y < 0 || centre.x >= face->width || centre.y >= face->height) {
                    found.fail(who + "'s texture centre (" + std::to_string(centre.x) + ", " +
                               std::to_string(centre.y) + ") lies outside the " + size_text(*face) + " gauge");
                }
            }
            // Element 0 supplies the face, so it is not tested against itself.
            if (face != nullptr && index > 0) {
                const PIXPOINT& at = element->position;
                bool needle = element->kind == ELEMENT_TYPE_NEEDLE;
                // A needle's position is taken as a single point, any other element's as the top
                // left corner of its bitmap. Right and bottom are exclusive: a bitmap 20 wide at x
                // = -20 ends at 0 and fails, while at x = -19 one column still shows and it
                // passes.
                int32_t right = needle ? at.x + 1 : at.x + own->width;
                int32_t bottom = needle ? at.y + 1 : at.y + own->height;
                if (at.x >= face->width || at.y >= face->height || right <= 0 || bottom <= 0) {
                    found.fail(who + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                               ") lies outside the " + size_text(*face) + " gauge");
                }
            }
        }
        // Without a face the pivot, frame and window tests have still run; only the comparisons
        // with the gauge's size were left out.
        found.summary(face != nullptr ? "gauge " + size_text(*face) + ", pivots, frames and windows consistent"
                                      : "no face bitmap");
    });
}

}  // namespace validator::records
