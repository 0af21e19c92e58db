// The records after loading, before any gauge is created: the linkage, the
// import table as the file gave it, the gauge header, the element chain and
// its calibration tables, and the mouse list.
#include "checks.h"
#include "gauge_module.h"
#include "record_walk.h"
#include "validation_host.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace validator {
namespace {

constexpr size_t longest_walk = 256;

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

template <typename T>
bool all_zero(const T& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

bool host_fields_zero(const MODULE_VAR& variable)
{
    return variable.host_kind == 0 && variable.value == 0.0 && !std::signbit(variable.value) &&
           variable.host_slot == nullptr;
}

// The chain as far as it can be walked, and what stopped the walk.
struct chain_walk {
    std::vector<ELEMENT_HEADER*> elements;
    std::vector<std::string> problems;
};

chain_walk walk_chain(const GAUGEHDR& header)
{
    chain_walk walk;
    if (header.element_list == nullptr || header.element_list[0] == nullptr) {
        walk.problems.push_back("the gauge header's element list names no root element");
        return walk;
    }
    std::map<const ELEMENT_HEADER*, size_t> seen;
    ELEMENT_HEADER* element = header.element_list[0];
    while (element != nullptr) {
        size_t index = walk.elements.size();
        auto earlier = seen.find(element);
        if (earlier != seen.end()) {
            walk.problems.push_back("element " + std::to_string(index - 1) + " leads back to element " +
                                    std::to_string(earlier->second) + ": the chain does not end");
            break;
        }
        if (index == longest_walk) {
            walk.problems.push_back("the chain runs past " + std::to_string(longest_walk) + " elements");
            break;
        }
        seen[element] = index;
        walk.elements.push_back(element);
        ELEMENT_HEADER** next = element->next_list;
        if (next == nullptr) {
            break;
        }
        if (next[0] == nullptr) {
            walk.problems.push_back(describe_element(element, index) +
                                    " has an empty next list; the last element has none (null)");
            break;
        }
        if (next[1] != nullptr) {
            walk.problems.push_back(describe_element(element, index) +
                                    "'s next list holds more than one element: the chain is a tree");
        }
        element = next[0];
    }
    return walk;
}

template <typename Check>
check_result with_module(check_context& context, const char* name, Check check)
{
    standin::gauge_module module(context.module_file());
    findings found;
    check(module, found);
    return found.result(name);
}

check_result check_load(check_context& context)
{
    findings found;
    const std::string& problem = context.module_problem();
    if (!problem.empty()) {
        found.fail(problem);
    }
    found.summary("loaded; Linkage and ImportTable found by name");
    return found.result("records.load");
}

check_result check_linkage(check_context& context)
{
    return with_module(context, "records.linkage", [](standin::gauge_module& module, findings& found) {
        const GAUGE_LINKAGE& linkage = module.linkage();
        if (linkage.module_id != GAUGE_MODULE_ID) {
            found.fail("Linkage's module id is " + hex(static_cast<uint32_t>(linkage.module_id)) + ", expected 0x13");
        }
        if (linkage.module_init == nullptr || linkage.module_deinit == nullptr) {
            found.fail("Linkage names no module init or deinit routine");
        }
        if (linkage.reserved[0] != 0 || linkage.reserved[1] != 0) {
            found.fail("Linkage's two words after the routines are " + hex(linkage.reserved[0]) + " and " +
                       hex(linkage.reserved[1]) + ", expected 0 and 0");
        }
        if (linkage.link_version != GAUGE_LINK_VERSION) {
            found.fail("Linkage's link version is " + hex(static_cast<uint32_t>(linkage.link_version)) +
                       ", expected 0x800" +
                       (linkage.link_version == GAUGE_HEADER_VERSION ? " (800 is the gauge header's version)" : ""));
        }
        if (linkage.gauge_headers[0] == nullptr) {
            found.fail("Linkage lists no gauge header");
        } else if (linkage.gauge_headers[1] != nullptr) {
            found.fail("Linkage lists a second gauge header where a null entry must end the list");
        }
        found.summary("module id 0x13, link version 0x800, one gauge header then null");
    });
}

check_result check_import_table(check_context& context)
{
    return with_module(context, "records.import_table", [](standin::gauge_module& module, findings& found) {
        const GAUGE_IMPORT_TABLE& table = module.import_table_at_load();
        if (table.panels.id != IMPORT_ID_PANELS) {
            found.fail("ImportTable entry 1 has id " + hex(static_cast<uint32_t>(table.panels.id)) + ", expected 0x0F");
        }
        if (table.panels.panels != nullptr) {
            found.fail("ImportTable entry 1 already holds a pointer before the host fills it");
        }
        if (table.end.id != 0 || table.end.panels != nullptr) {
            found.fail("ImportTable entry 2 is not all zero: the table has no end");
        }
        found.summary("entry 0x0F with a null pointer, then the zero entry");
    });
}

check_result check_header(check_context& context)
{
    std::string file_stem = context.module_file().stem().string();
    return with_module(context, "records.header", [&](standin::gauge_module& module, findings& found) {
        const GAUGEHDR& header = module.header();
        if (header.header_version != GAUGE_HEADER_VERSION) {
            found.fail("the gauge header's version is " + std::to_string(header.header_version) + " (" +
                       hex(static_cast<uint32_t>(header.header_version)) + "), expected 800 (0x320)" +
                       (header.header_version == GAUGE_LINK_VERSION ? ": 0x800 is Linkage's link version" : ""));
        }
        std::string name;
        if (header.gauge_name == nullptr) {
            found.fail("the gauge header has no name");
        } else {
            name.assign(header.gauge_name, strnlen(header.gauge_name, 256));
            if (name != file_stem) {
                found.fail("the gauge is named \"" + name + "\" but its file is " +
                           context.module_file().filename().string() + "; a module file is its gauge name with .gau");
            }
        }
        if (header.size_x_mm != 100) {
            found.fail("the gauge header gives a width of " + std::to_string(header.size_x_mm) + " mm, expected 100");
        }
        if (header.size_y_mm != 0) {
            found.fail("the gauge header gives a height of " + std::to_string(header.size_y_mm) +
                       " mm, expected 0 (not given)");
        }
        if (header.element_list == nullptr) {
            found.fail("the gauge header has no element list");
        }
        if (header.service_callback == nullptr) {
            found.fail("the gauge header has no service callback");
        }
        if (header.mouse_list == nullptr) {
            found.fail("the gauge header has no mouse list (a gauge without areas has the empty list)");
        }
        if (header.user_data != 0 || header.parameters != nullptr || header.usage != nullptr || header.reserved != 0 ||
            header.offset_x != 0.0f || header.offset_y != 0.0f || header.position_x != 0 || header.position_y != 0) {
            found.fail("the gauge header sets fields that must be zero (user data, parameters, offsets, position)");
        }
        for (void* slot : header.host_reserved) {
            if (slot != nullptr) {
                found.fail("the gauge header fills a field that belongs to the host");
                break;
            }
        }
        found.summary("version 800, \"" + name + "\", 100 x 0 mm");
    });
}

check_result check_chain_walk(check_context& context)
{
    return with_module(context, "records.chain_walk", [](standin::gauge_module& module, findings& found) {
        GAUGEHDR& header = module.header();
        chain_walk walk = walk_chain(header);
        for (const std::string& problem : walk.problems) {
            found.fail(problem);
        }
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            if (walk.elements[index]->gauge != &header) {
                found.fail(describe_element(walk.elements[index], index) +
                           " does not refer back to the module's gauge header");
            }
        }
        if (!walk.elements.empty()) {
            const ELEMENT_HEADER* root = walk.elements.front();
            if (root->kind != ELEMENT_TYPE_STATIC_IMAGE || root->position.x != 0 || root->position.y != 0) {
                found.fail("the root is " + describe_element(root, 0) + " at (" + std::to_string(root->position.x) +
                           ", " + std::to_string(root->position.y) + "); the root is a static image at (0, 0)");
            }
        }
        found.summary(std::to_string(walk.elements.size()) + " elements, each once, ending in a null next list");
    });
}

void check_element_fields(const ELEMENT_HEADER* element, size_t index, findings& found)
{
    std::string who = describe_element(element, index);
    auto missing = [&](const char* what) { found.fail(who + " has no " + std::string(what)); };
    if (std::string(kind_name(element->kind)) == "unknown kind") {
        found.fail("element " + std::to_string(index) + " has the kind " + std::to_string(element->kind) +
                   ", which the host does not know (0, 1, 2, 4, 5 and 6 exist)");
        return;
    }
    if (element->draw_flags2 != 0 || element->host_reserved[0] != nullptr) {
        found.fail(who + " fills fields that belong to the host");
    }
    bool pivot_kind = element->kind == ELEMENT_TYPE_NEEDLE || element->kind == ELEMENT_TYPE_SPRITE;
    if (!pivot_kind && (element->pivot.x != 0 || element->pivot.y != 0)) {
        found.fail(who + " has a pivot, which only needles and sprites carry");
    }
    switch (element->kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        break;
    case ELEMENT_TYPE_NEEDLE: {
        auto* needle = reinterpret_cast<const ELEMENT_NEEDLE*>(element);
        if (needle->callback == nullptr) {
            missing("value callback");
        }
        if (!host_fields_zero(needle->source)) {
            found.fail(who + "'s source variable fills fields that belong to the host");
        }
        break;
    }
    case ELEMENT_TYPE_ICON: {
        auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
        if (icon->callback == nullptr) {
            missing("value callback");
        }
        if (icon->icon_count < 2 || icon->icon_count > 255) {
            found.fail(who + " has " + std::to_string(icon->icon_count) + " frames; an icon has 2 or more");
        }
        if (icon->mode != 3) {
            found.fail(who + " has the mode word " + std::to_string(icon->mode) + ", expected 3");
        }
        if (!host_fields_zero(icon->source)) {
            found.fail(who + "'s source variable fills fields that belong to the host");
        }
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto* text = reinterpret_cast<const ELEMENT_STRING*>(element);
        if (element->bitmap_id != -1) {
            found.fail(who + " names bitmap " + hex(static_cast<uint32_t>(element->bitmap_id)) +
                       "; a string has the bitmap id -1");
        }
        if (text->formatter == nullptr) {
            missing("string formatter");
        }
        if (text->box_width <= 0 || text->box_height <= 0) {
            found.fail(who + " has a box of " + std::to_string(text->box_width) + " x " +
                       std::to_string(text->box_height));
        }
        if (strnlen(text->font_face, STRING_FONT_FACE_SIZE) == STRING_FONT_FACE_SIZE || text->font_face[0] == '\0') {
            found.fail(who + " has no font face that ends within its 32 characters");
        }
        if (text->font_weight <= 0 || text->font_weight > 1000) {
            found.fail(who + " has the font weight " + std::to_string(text->font_weight));
        }
        if (text->charset != 1 || text->layout != STRING_LAYOUT_WORD) {
            found.fail(who + " has character set " + std::to_string(text->charset) + " and layout word " +
                       hex(text->layout) + ", expected 1 and 0x4240");
        }
        if (text->text_buffer != nullptr || text->text_buffer_size != 0) {
            found.fail(who + " brings a text buffer of its own; the host provides it");
        }
        for (const MODULE_VAR& source : text->source) {
            if (!host_fields_zero(source)) {
                found.fail(who + "'s source variables fill fields that belong to the host");
                break;
            }
        }
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* strip = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element);
        if (strip->callback_x == nullptr || strip->callback_y == nullptr) {
            missing("horizontal and vertical value callbacks");
        }
        for (auto [low, high, axis] : {std::tuple{strip->min_x, strip->max_x, "horizontal"},
                                       std::tuple{strip->min_y, strip->max_y, "vertical"}}) {
            if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
                found.fail(who + "'s " + axis + " range runs from " + format_double(low) + " to " +
                           format_double(high));
            }
        }
        if (!host_fields_zero(strip->source_x) || !host_fields_zero(strip->source_y)) {
            found.fail(who + "'s source variables fill fields that belong to the host");
        }
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* sprite = reinterpret_cast<const ELEMENT_SPRITE*>(element);
        if (sprite->callback_x == nullptr || sprite->callback_y == nullptr || sprite->callback_rotation == nullptr) {
            missing("horizontal, vertical and rotation value callbacks");
        }
        if (!std::isfinite(sprite->scale_x) || !std::isfinite(sprite->scale_y) ||
            !std::isfinite(sprite->scale_rotation) || sprite->texture_scale_x != 1.0f ||
            sprite->texture_scale_y != 1.0f) {
            found.fail(who + " has scale factors that are not finite, or a texture scale other than 1.0 by 1.0");
        }
        if (element->position.x != 0 || element->position.y != 0) {
            found.fail(who + " is placed at (" + std::to_string(element->position.x) + ", " +
                       std::to_string(element->position.y) + "); a sprite stands at (0, 0)");
        }
        if (!host_fields_zero(sprite->source_x) || !host_fields_zero(sprite->source_y) ||
            !host_fields_zero(sprite->source_rotation)) {
            found.fail(who + "'s source variables fill fields that belong to the host");
        }
        break;
    }
    default:
        found.fail("element " + std::to_string(index) + " has the kind " + std::to_string(element->kind) +
                   ", which the host does not know (0, 1, 2, 4, 5 and 6 exist)");
        break;
    }
}

check_result check_element_kinds(check_context& context)
{
    return with_module(context, "records.element_kinds", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        std::string kinds;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            check_element_fields(walk.elements[index], index, found);
            kinds += (kinds.empty() ? "" : ", ") + std::string(kind_name(walk.elements[index]->kind));
        }
        found.summary(kinds);
    });
}

check_result check_failure_lists(check_context& context)
{
    return with_module(context, "records.failure_lists", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            const FAILURE_RECORD* list = walk.elements[index]->failure_list;
            if (list == nullptr) {
                found.fail(describe_element(walk.elements[index], index) + " has no failure list");
            } else if (!all_zero(list[0])) {
                found.fail(describe_element(walk.elements[index], index) + "'s failure list starts with key " +
                           std::to_string(list[0].failure_key) +
                           " where it holds only the all-zero end record");
            }
        }
        found.summary("every failure list is the single all-zero record");
    });
}

check_result check_draw_flags(check_context& context)
{
    return with_module(context, "records.draw_flags", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            uint32_t flags = walk.elements[index]->draw_flags;
            std::string who = describe_element(walk.elements[index], index);
            if ((flags & DRAW_FLAG_HIDDEN) != 0) {
                found.fail(who + " starts hidden (draw flags " + hex(flags) + "); every element starts visible");
            }
            uint32_t image_flags = flags & ~DRAW_FLAG_HIDDEN;
            if (image_flags != DRAW_FLAGS_PLAIN && image_flags != DRAW_FLAGS_FILTERED) {
                found.fail(who + " has the draw flags " + hex(flags) + ", expected 0x83 or 0x4083");
            }
        }
        found.summary("0x83 or 0x4083, hide bit clear");
    });
}

check_result check_bitmap_ids(check_context& context)
{
    return with_module(context, "records.bitmap_ids", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        std::map<uint32_t, std::string> owner;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            const ELEMENT_HEADER* element = walk.elements[index];
            if (element->kind == ELEMENT_TYPE_STRING) {
                continue;
            }
            std::string who = describe_element(element, index);
            if (element->bitmap_id <= 0 || element->bitmap_id % 0x100 != 0) {
                found.fail(who + " names bitmap id " + std::to_string(element->bitmap_id) +
                           "; ids are multiples of 0x100");
            }
        }
        for (const named_bitmap& bitmap : bitmaps_named_by(walk.elements)) {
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
    check_result skipped;
    skipped.name = "records.bitmap_sizes";
    skipped.status = check_status::skipped;
    if (context.native_module()) {
        skipped.message = "native modules carry no bitmap resources; sizes are checked in the win32 build";
        return skipped;
    }
    std::string why;
    const pe_image* image = context.pe(why);
    if (image == nullptr) {
        skipped.message = "not a PE file (see pe.format)";
        return skipped;
    }
    std::map<uint32_t, bitmap_shape> shapes = bitmap_shapes(*image);
    return with_module(context, "records.bitmap_sizes", [&](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        auto shape = [&](uint32_t id) -> const bitmap_shape* {
            auto at = shapes.find(id);
            return at == shapes.end() ? nullptr : &at->second;
        };
        const bitmap_shape* face = walk.elements.empty() ? nullptr
                                                          : shape(static_cast<uint32_t>(walk.elements[0]->bitmap_id));
        auto size_text = [](const bitmap_shape& s) { return std::to_string(s.width) + " x " + std::to_string(s.height); };
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            const ELEMENT_HEADER* element = walk.elements[index];
            std::string who = describe_element(element, index);
            auto id = static_cast<uint32_t>(element->bitmap_id);
            const bitmap_shape* own = shape(id);
            if (element->kind == ELEMENT_TYPE_STRING) {
                continue;
            }
            if (own == nullptr) {
                found.note(who + ": bitmap " + hex(id) + " not found (see pe.bitmaps)");
                continue;
            }
            if (element->kind == ELEMENT_TYPE_NEEDLE) {
                const PIXPOINT& pivot = element->pivot;
                if (pivot.x < 0 || pivot.y < 0 || pivot.x >= own->width || pivot.y >= own->height) {
                    found.fail(who + " turns about (" + std::to_string(pivot.x) + ", " + std::to_string(pivot.y) +
                               "), outside its " + size_text(*own) + " bitmap");
                }
            }
            if (element->kind == ELEMENT_TYPE_ICON) {
                int32_t count = reinterpret_cast<const ELEMENT_ICON*>(element)->icon_count;
                for (int32_t frame = 1; frame < count && frame < 256; ++frame) {
                    const bitmap_shape* other = shape(id + static_cast<uint32_t>(frame));
                    if (other != nullptr && (other->width != own->width || other->height != own->height)) {
                        found.fail(who + ": frame " + std::to_string(frame) + " is " + size_text(*other) +
                                   " where frame 0 is " + size_text(*own) + "; an icon's frames are alike in size");
                    }
                }
            }
            if (element->kind == ELEMENT_TYPE_MOVING_IMAGE) {
                auto* strip = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element);
                if (const bitmap_shape* window = shape(id + 1)) {
                    if (own->width <= window->width &&
                        (strip->source_x.token != 0 || strip->min_x != 0.0 || strip->max_x != 0.0)) {
                        found.fail(who + ": its " + size_text(*own) + " strip cannot move across its " +
                                   size_text(*window) + " window, yet the horizontal axis has a token or a range");
                    }
                    if (own->height <= window->height &&
                        (strip->source_y.token != 0 || strip->min_y != 0.0 || strip->max_y != 0.0)) {
                        found.fail(who + ": its " + size_text(*own) + " strip cannot move along its " +
                                   size_text(*window) + " window, yet the vertical axis has a token or a range");
                    }
                }
            }
            if (element->kind == ELEMENT_TYPE_SPRITE && face != nullptr) {
                const PIXPOINT& centre = element->pivot;
                if (centre.x < 0 || centre.y < 0 || centre.x >= face->width || centre.y >= face->height) {
                    found.fail(who + "'s texture centre (" + std::to_string(centre.x) + ", " +
                               std::to_string(centre.y) + ") lies outside the " + size_text(*face) + " gauge");
                }
            }
            if (face != nullptr && index > 0) {
                const PIXPOINT& at = element->position;
                bool needle = element->kind == ELEMENT_TYPE_NEEDLE;
                int32_t right = needle ? at.x + 1 : at.x + own->width;
                int32_t bottom = needle ? at.y + 1 : at.y + own->height;
                if (at.x >= face->width || at.y >= face->height || right <= 0 || bottom <= 0) {
                    found.fail(who + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                               ") lies outside the " + size_text(*face) + " gauge");
                }
            }
        }
        found.summary(face != nullptr ? "gauge " + size_text(*face) + ", pivots, frames and windows consistent"
                                      : "no face bitmap");
    });
}

check_result check_calibration(check_context& context)
{
    return with_module(context, "records.calibration", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        std::map<const NONLINEARITY*, std::string> tables;
        size_t needles = 0;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            if (walk.elements[index]->kind != ELEMENT_TYPE_NEEDLE) {
                continue;
            }
            ++needles;
            auto* needle = reinterpret_cast<const ELEMENT_NEEDLE*>(walk.elements[index]);
            std::string who = describe_element(walk.elements[index], index);
            if (needle->calibration == nullptr) {
                found.fail(who + " has no calibration table");
                continue;
            }
            auto [shared, fresh] = tables.emplace(needle->calibration, who);
            if (!fresh) {
                found.fail(who + " shares its calibration table with " + shared->second +
                           "; each needle has its own");
            }
            int32_t count = needle->calibration_count;
            if (count < 2 || count > 11) {
                found.fail(who + "'s calibration table has " + std::to_string(count) + " points, expected 2 to 11");
                continue;
            }
            for (int32_t i = 0; i < count; ++i) {
                const NONLINEARITY& point = needle->calibration[i];
                std::string which = who + "'s calibration point " + std::to_string(i + 1);
                if (!std::isfinite(point.value)) {
                    found.fail(which + " has the value " + format_double(point.value));
                } else if (i > 0 && !(point.value > needle->calibration[i - 1].value)) {
                    found.fail(which + " has the value " + format_double(point.value) + " after " +
                               format_double(needle->calibration[i - 1].value) +
                               ": values rise strictly along the table");
                }
                if (point.pixel.x == walk.elements[index]->position.x &&
                    point.pixel.y == walk.elements[index]->position.y) {
                    found.fail(which + " lies on the needle's own position and gives no direction");
                }
                if (point.host_degrees != 0) {
                    found.fail(which + " fills the field that belongs to the host");
                }
            }
        }
        found.summary(std::to_string(needles) + " needles, each table of 2 to 11 strictly rising points");
    });
}

const char* mouse_kind_name(int32_t kind)
{
    switch (kind) {
    case MOUSE_RECORD_END_OF_LIST:
        return "end-of-list";
    case MOUSE_RECORD_PARENT:
        return "parent";
    case MOUSE_RECORD_CHILD:
        return "mouse area";
    case MOUSE_RECORD_END_OF_PARENT:
        return "end-of-parent";
    case MOUSE_RECORD_TOOLTIP:
        return "tooltip";
    default:
        return "unknown";
    }
}

check_result check_mouse_list(check_context& context)
{
    return with_module(context, "records.mouse_list", [](standin::gauge_module& module, findings& found) {
        const MOUSERECT* list = module.header().mouse_list;
        if (list == nullptr) {
            found.fail("the gauge has no mouse list");
            return;
        }
        // Expected order: parent, at most one tooltip, areas, end of parent, end of list.
        enum stage { want_parent, after_parent, in_areas, after_end_parent, done } at = want_parent;
        size_t areas = 0;
        std::string tooltip;
        for (size_t i = 0; at != done; ++i) {
            if (i == longest_walk) {
                found.fail("the mouse list runs past " + std::to_string(longest_walk) +
                           " records without an end-of-list record");
                break;
            }
            const MOUSERECT& record = list[i];
            std::string which = "mouse record " + std::to_string(i + 1) + " (" + mouse_kind_name(record.record_kind) + ")";
            bool in_order = false;
            switch (record.record_kind) {
            case MOUSE_RECORD_PARENT:
                in_order = at == want_parent;
                at = after_parent;
                break;
            case MOUSE_RECORD_TOOLTIP:
                in_order = at == after_parent;
                at = in_areas;
                break;
            case MOUSE_RECORD_CHILD:
                in_order = at == after_parent || at == in_areas;
                at = in_areas;
                ++areas;
                break;
            case MOUSE_RECORD_END_OF_PARENT:
                in_order = at == after_parent || at == in_areas;
                at = after_end_parent;
                break;
            case MOUSE_RECORD_END_OF_LIST:
                in_order = at == after_end_parent;
                at = done;
                break;
            default:
                found.fail(which + " has the kind " + std::to_string(record.record_kind) + ", which the host does not know");
                at = done;
                continue;
            }
            if (!in_order) {
                found.fail(which + " is out of order: a list is parent, tooltip, areas, end of parent, end of list");
                if (record.record_kind == MOUSE_RECORD_END_OF_LIST) {
                    break;
                }
            }
            if (record.record_kind == MOUSE_RECORD_CHILD) {
                if (record.action.handler == nullptr) {
                    found.fail(which + " has no mouse handler");
                }
                if (record.click_flags != MOUSE_LEFT_SINGLE) {
                    found.fail(which + " has the click flags " + hex(record.click_flags) + ", expected 0x20000000");
                }
                if (record.key_event != 0 || record.help_id != 0 || record.tooltip_args != nullptr) {
                    found.fail(which + " sets fields that must be zero (key event, help id, tooltip arguments)");
                }
                if (record.box.width < 0 || record.box.height < 0) {
                    found.fail(which + " has a box of negative size");
                }
                if (record.cursor != CURSOR_NONE && record.cursor != CURSOR_UP_ARROW &&
                    record.cursor != CURSOR_DOWN_ARROW && record.cursor != CURSOR_HAND) {
                    found.warn(which + " shows cursor " + std::to_string(record.cursor) +
                               ", none of -1, 1, 2 and 5 that the gauges use");
                }
                continue;
            }
            bool empty_box = record.box.x == 0 && record.box.y == 0 && record.box.width == 0 && record.box.height == 0;
            if (!empty_box || record.cursor != CURSOR_NONE || record.click_flags != 0 || record.key_event != 0 ||
                record.help_id != 0) {
                found.fail(which + " sets a box, cursor or flags; only mouse areas carry them");
            }
            if (record.record_kind == MOUSE_RECORD_TOOLTIP) {
                if (record.action.tooltip_text == nullptr || record.action.tooltip_text[0] == '\0') {
                    found.fail(which + " has no text");
                } else {
                    tooltip.assign(record.action.tooltip_text, strnlen(record.action.tooltip_text, 256));
                }
                if (record.tooltip_args == nullptr || !all_zero(record.tooltip_args[0])) {
                    found.fail(which + " does not refer to an empty argument list");
                }
            } else if (record.action.handler != nullptr || record.tooltip_args != nullptr) {
                found.fail(which + " carries a handler or tooltip, which it does not use");
            }
        }
        found.summary(std::to_string(areas) + " areas" + (tooltip.empty() ? ", no tooltip" : ", tooltip \"" + tooltip + "\""));
    });
}

}  // namespace

std::vector<check_definition> record_checks()
{
    return {
        {"records.load", "the host loads the module and finds its two records", check_needs::file, check_load},
        {"records.linkage", "module id 0x13, link version 0x800, one gauge header then null", check_needs::module,
         check_linkage},
        {"records.import_table", "entry 0x0F with a null pointer before the host fills it, then the end",
         check_needs::module, check_import_table},
        {"records.header", "header version 800, the file's name, 100 x 0 mm, callbacks and lists present",
         check_needs::module, check_header},
        {"records.chain_walk", "the chain from the root ends, visits each element once, single-entry next lists",
         check_needs::module, check_chain_walk},
        {"records.element_kinds", "known kinds with the values and callbacks each kind needs", check_needs::module,
         check_element_kinds},
        {"records.failure_lists", "every failure list is the one all-zero record", check_needs::module,
         check_failure_lists},
        {"records.draw_flags", "draw flags 0x83 or 0x4083, hide bit clear at load", check_needs::module,
         check_draw_flags},
        {"records.bitmap_ids", "bitmap ids are multiples of 0x100, each used by one element", check_needs::module,
         check_bitmap_ids},
        {"records.bitmap_sizes", "needle pivots inside their bitmaps, icon frames alike, strips fit their windows",
         check_needs::module, check_bitmap_sizes},
        {"records.calibration", "each needle has its own table of 2 to 11 strictly rising points", check_needs::module,
         check_calibration},
        {"records.mouse_list", "parent, tooltip, areas with handlers, end of parent, end of list", check_needs::module,
         check_mouse_list},
    };
}

}  // namespace validator
