// The fields each kind of element needs at load: its callbacks, its
// counts and words, and none of the fields the host fills in itself.
#include "record_check_support.h"
#include "record_checks.h"
#include "loaded_module.h"
#include "number_text.h"

#include <cmath>
#include <cstring>
#include <tuple>

namespace validator::records {
namespace {

// Gives all missing callbacks the same wording; what completes the sentence "... has no ...".
void missing(findings& found, const std::string& who, const char* what)
{
    found.fail(who + " has no " + std::string(what));
}

// A needle turns by one value; its source is the host's to fill.
void check_needle_fields(const ELEMENT_HEADER* element, const std::string& who, findings& found)
{
    // The cast holds only because check_element_fields has matched the kind first; the same goes
    // for the other functions for one kind.
    auto* needle = reinterpret_cast<const ELEMENT_NEEDLE*>(element);
    if (needle->callback == nullptr) {
        missing(found, who, "value callback");
    }
    if (!host_fields_zero(needle->source)) {
        found.fail(who + "'s source variable fills fields that belong to the host");
    }
}

// An icon shows one of its frames by one value.
void check_icon_fields(const ELEMENT_HEADER* element, const std::string& who, findings& found)
{
    auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
    if (icon->callback == nullptr) {
        missing(found, who, "value callback");
    }
    // From 2 to 255 frames pass; 1 and 256 both fail.
    if (icon->icon_count < 2 || icon->icon_count > 255) {
        found.fail(who + " has " + std::to_string(icon->icon_count) + " frames; an icon has 2 or more");
    }
    if (icon->mode != 3) {
        found.fail(who + " has the mode word " + std::to_string(icon->mode) + ", expected 3");
    }
    if (!host_fields_zero(icon->source)) {
        found.fail(who + "'s source variable fills fields that belong to the host");
    }
}

// A string is drawn by its formatter into its box, in a text buffer the host
// provides.
void check_string_fields(const ELEMENT_HEADER* element, const std::string& who, findings& found)
{
    auto* text = reinterpret_cast<const ELEMENT_STRING*>(element);
    // The id is shown in hex as unsigned, so a negative one appears in its 32-bit form.
    if (element->bitmap_id != -1) {
        found.fail(who + " names bitmap " + hex(static_cast<uint32_t>(element->bitmap_id)) +
                   "; a string has the bitmap id -1");
    }
    if (text->formatter == nullptr) {
        missing(found, who, "string formatter");
    }
    // Both sides must be positive; a single zero or negative one fails, and the message shows the
    // pair.
    if (text->box_width <= 0 || text->box_height <= 0) {
        found.fail(who + " has a box of " + std::to_string(text->box_width) + " x " +
                   std::to_string(text->box_height));
    }
    // strnlen returns the field's full size when it finds no terminator in it, and without one a
    // reader would run on into the next fields. A face that starts with the terminator is empty
    // and fails too.
    if (strnlen(text->font_face, STRING_FONT_FACE_SIZE) == STRING_FONT_FACE_SIZE || text->font_face[0] == '\0') {
        found.fail(who + " has no font face that ends within its 32 characters");
    }
    // Weights from 1 to 1000 pass, so 0 does not count as a default here.
    if (text->font_weight <= 0 || text->font_weight > 1000) {
        found.fail(who + " has the font weight " + std::to_string(text->font_weight));
    }
    if (text->charset != 1 || text->layout != STRING_LAYOUT_WORD) {
        found.fail(who + " has character set " + std::to_string(text->charset) + " and layout word " +
                   hex(text->layout) + ", expected 1 and 0x4240");
    }
    // Either a pointer or a size is enough to fail, even if the other is zero.
    if (text->text_buffer != nullptr || text->text_buffer_size != 0) {
        found.fail(who + " brings a text buffer of its own; the host provides it");
    }
    for (const MODULE_VAR& source : text->source) {
        if (!host_fields_zero(source)) {
            found.fail(who + "'s source variables fill fields that belong to the host");
            // One failure stands for the whole array, however many of its entries are filled.
            break;
        }
    }
}

// A strip moves behind its window by two values, each within its range.
void check_moving_image_fields(const ELEMENT_HEADER* element, const std::string& who, findings& found)
{
    auto* strip = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element);
    // One missing callback is enough, and the message names the pair without saying which one it
    // was.
    if (strip->callback_x == nullptr || strip->callback_y == nullptr) {
        missing(found, who, "horizontal and vertical value callbacks");
    }
    // Both axes go through the same test, so each can add its own failure.
    for (auto [low, high, axis] : {std::tuple{strip->min_x, strip->max_x, "horizontal"},
                                   std::tuple{strip->min_y, strip->max_y, "vertical"}}) {
        // The finite tests are needed beside the comparison: low > high is false when either is
        // NaN, so such a range would pass. Equal ends are allowed and mean the strip stays still
        // on that axis.
        if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
            found.fail(who + "'s " + axis + " range runs from " + format_double(low) + " to " +
                       format_double(high));
        }
    }
    if (!host_fields_zero(strip->source_x) || !host_fields_zero(strip->source_y)) {
        found.fail(who + "'s source variables fill fields that belong to the host");
    }
}

// A sprite moves and turns its texture by three values, standing at the origin.
void check_sprite_fields(const ELEMENT_HEADER* element, const std::string& who, findings& found)
{
    auto* sprite = reinterpret_cast<const ELEMENT_SPRITE*>(element);
    if (sprite->callback_x == nullptr || sprite->callback_y == nullptr || sprite->callback_rotation == nullptr) {
        missing(found, who, "horizontal, vertical and rotation value callbacks");
    }
    // The texture scales need no finite test, since NaN and infinity also differ from 1.0. The
    // exact comparison works because 1.0 has an exact float form.
    if (!std::isfinite(sprite->scale_x) || !std::isfinite(sprite->scale_y) ||
        !std::isfinite(sprite->scale_rotation) || sprite->texture_scale_x != 1.0f ||
        sprite->texture_scale_y != 1.0f) {
        found.fail(who + " has scale factors that are not finite, or a texture scale other than 1.0 by 1.0");
    }
    if (element->position.x != 0 || element->position.y != 0) {
        found.fail(who + " is placed at (" + std::to_string(element->position.x) + ", " +
                   std::to_string(element->position.y) + "); a sprite stands at (0, 0)");
    }
    // Three sources, one failure: the message does not tell which of them was filled.
    if (!host_fields_zero(sprite->source_x) || !host_fields_zero(sprite->source_y) ||
        !host_fields_zero(sprite->source_rotation)) {
        found.fail(who + "'s source variables fill fields that belong to the host");
    }
}

// Names the element by index and kind number, as its kind gives no name to describe it by.
void report_unknown_kind(const ELEMENT_HEADER* element, size_t index, findings& found)
{
    found.fail("element " + std::to_string(index) + " has the kind " + std::to_string(element->kind) +
               ", which the host does not know (0, 1, 2, 4, 5 and 6 exist)");
}

// What every element carries whatever its kind, then the fields of its kind.
void check_element_fields(const ELEMENT_HEADER* element, size_t index, findings& found)
{
    std::string who = describe_element(element, index);
    // Compared as strings, since comparing the two char pointers would test addresses. For an
    // unknown kind the layout behind the header is unknown as well, so nothing more is read from
    // the element.
    if (std::string(standin::element_kind_text(element->kind)) == "unknown kind") {
        report_unknown_kind(element, index, found);
        return;
    }
    // These sit in the shared header, so they are tested before the kind decides which larger
    // structure to read.
    if (element->draw_flags2 != 0 || element->host_reserved[0] != nullptr) {
        found.fail(who + " fills fields that belong to the host");
    }
    // For a needle or sprite any pivot passes here; for the other kinds both coordinates must be
    // 0.
    bool pivot_kind = element->kind == ELEMENT_TYPE_NEEDLE || element->kind == ELEMENT_TYPE_SPRITE;
    if (!pivot_kind && (element->pivot.x != 0 || element->pivot.y != 0)) {
        found.fail(who + " has a pivot, which only needles and sprites carry");
    }
    switch (element->kind) {
    // A static image has no callback or source to test, so the shared tests above are all it gets.
    case ELEMENT_TYPE_STATIC_IMAGE:
        break;
    case ELEMENT_TYPE_NEEDLE:
        check_needle_fields(element, who, found);
        break;
    case ELEMENT_TYPE_ICON:
        check_icon_fields(element, who, found);
        break;
    case ELEMENT_TYPE_STRING:
        check_string_fields(element, who, found);
        break;
    case ELEMENT_TYPE_MOVING_IMAGE:
        check_moving_image_fields(element, who, found);
        break;
    case ELEMENT_TYPE_SPRITE:
        check_sprite_fields(element, who, found);
        break;
    // Reached by a kind that element_kind_text can name but that has no case here, so a kind added
    // there alone is reported instead of passing unchecked.
    default:
        report_unknown_kind(element, index, found);
        break;
    }
}

}  // namespace

// Runs the field checks over the whole chain of the loaded module. An element that fails does not
// stop the walk, so one run reports the faults of all elements.
check_result check_element_kinds(check_context& context)
{
    return with_module(context, "records.element_kinds", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        std::string kinds;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            check_element_fields(walk.elements[index], index, found);
            // The summary lists kinds in chain order, repeats included, and is given whether or
            // not an element failed; with no elements it is empty.
            kinds += (kinds.empty() ? "" : ", ") + std::string(standin::element_kind_text(walk.elements[index]->kind));
        }
        found.summary(kinds);
    });
}

}  // namespace validator::records
