/*
 * Answers questions about one gauge module: which element shows a bitmap, what shape the bitmap
 * has and where the mouse areas are. The constructor loads the module, collects its element chain
 * and uses the gauge's name to find the bitmap shapes in the catalogue. The lookups then search
 * these two tables, and those for a single item throw art_error when nothing fits. Elements and
 * mouse records are handed out by pointer or reference and come from the loaded module, so do not
 * keep them longer than this object.
 */
#include "gauge_tables.h"

#include "art_error.h"
#include "gauge_instance.h"
#include "module_catalogue.h"

#include <cstdio>
#include <regex>
#include <utility>

namespace art {
namespace {

// Goes through unsigned, so a negative id prints as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
std::string hex_id(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

// The bitmap ids an element shows, first to last.
std::vector<int32_t> ids_shown(const ELEMENT_HEADER& element)
{
    switch (element.kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
    case ELEMENT_TYPE_NEEDLE:
        return {element.bitmap_id};
    case ELEMENT_TYPE_MOVING_IMAGE:
    case ELEMENT_TYPE_SPRITE:
        // These kinds use two consecutive ids, and the element records only the first.
        return {element.bitmap_id, element.bitmap_id + 1};
    case ELEMENT_TYPE_ICON: {
        // The kind has just been checked, which is what permits this cast. An icon_count of 3 from
        // 0x1300 gives 0x1300, 0x1301 and 0x1302; a count of 0 gives no ids.
        const auto& icon = reinterpret_cast<const ELEMENT_ICON&>(element);
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < icon.icon_count; ++i) {
            ids.push_back(element.bitmap_id + i);
        }
        return ids;
    }
    default:
        return {};
    }
}

}  // namespace

int32_t parse_bitmap_id(const std::string& text)
{
    static const std::regex pattern("0[xX][0-9A-Fa-f]+");
    // The whole text has to match, so "1300" without its prefix and "0x13G" are both refused.
    if (!std::regex_match(text, pattern)) {
        throw art_error("bitmap id '" + text + "' is not a hexadecimal number like 0x1300");
    }
    return static_cast<int32_t>(std::stol(text, nullptr, 16));
}

std::map<int32_t, bitmap_shape> catalogue_bitmaps(const std::string& gauge_name)
{
    const module_catalogue::module* entry = module_catalogue::find(gauge_name);
    if (entry == nullptr) {
        throw art_error("the gauge " + gauge_name + " is not in this tree's module catalogue");
    }
    std::map<int32_t, bitmap_shape> table;
    for (const module_catalogue::bitmap& bitmap : entry->bitmaps) {
        // If the catalogue lists an id twice, the later entry replaces the earlier.
        table[bitmap.id] = bitmap_shape{bitmap.width, bitmap.height, bitmap.depth};
    }
    return table;
}

// Works on its own copy of the table and returns it with the one entry changed or added.
std::map<int32_t, bitmap_shape> with_shape_chosen(std::map<int32_t, bitmap_shape> table, int32_t id,
                                                  const shape_choice& choice)
{
    const auto declared = table.find(id);
    // A new id has nothing to fall back on, so it needs all three values; a known id may be given
    // just one.
    if (declared == table.end() && !(choice.width && choice.height && choice.depth)) {
        throw art_error("bitmap " + hex_id(id) +
                        " is not in the module's bitmap table; give its --width, --height and --depth");
    }
    bitmap_shape shape = declared != table.end() ? declared->second : bitmap_shape{};
    // What is not given keeps its declared value: 100 x 80 at 8 bits with only a depth of 24
    // chosen becomes 100 x 80 at 24 bits.
    shape.width = choice.width.value_or(shape.width);
    shape.height = choice.height.value_or(shape.height);
    shape.depth = choice.depth.value_or(shape.depth);
    if (shape.depth != 8 && shape.depth != 16 && shape.depth != 24) {
        throw art_error("bitmap " + hex_id(id) + ": depth " + std::to_string(shape.depth) + " is not 8, 16 or 24");
    }
    constexpr int32_t largest_side = 16384;  // the most a module's bitmap may be each way
    // Runs after the merge, so it covers declared sides as well as chosen ones.
    for (const auto& [side, pixels] : {std::pair{"width", shape.width}, std::pair{"height", shape.height}}) {
        if (pixels < 1 || pixels > largest_side) {
            throw art_error("bitmap " + hex_id(id) + ": a " + side + " of " + std::to_string(pixels) +
                            " pixels (expected 1 to " + std::to_string(largest_side) + ")");
        }
    }
    table[id] = shape;
    return table;
}

gauge_tables::gauge_tables(const std::string& module_file) : module_(std::make_unique<standin::gauge_module>(module_file))
{
    gauge_name_ = module_->gauge_name();
    // The chain is checked before the catalogue is searched, so a gauge without elements is
    // reported as such.
    chain_ = standin::element_chain(module_->header());
    if (chain_.empty()) {
        throw art_error(module_file + ": the gauge " + gauge_name_ + " has no elements");
    }
    bitmaps_ = catalogue_bitmaps(gauge_name_);
}

gauge_tables::gauge_tables(const std::string& module_file, int32_t id, const shape_choice& choice)
    : gauge_tables(module_file)
{
    // With nothing chosen the id is not looked at, so even an unknown one passes here.
    if (choice.width || choice.height || choice.depth) {
        bitmaps_ = with_shape_chosen(std::move(bitmaps_), id, choice);
    }
}

// Searches in chain order, and the first element showing the id wins. The id may be a later one of
// a run: 0x1301 finds the sprite whose bitmap_id is 0x1300.
const ELEMENT_HEADER& gauge_tables::element_showing(int32_t id) const
{
    for (const ELEMENT_HEADER* element : chain_) {
        for (int32_t shown : ids_shown(*element)) {
            if (shown == id) {
                return *element;
            }
        }
    }
    throw art_error(gauge_name_ + ": no element shows bitmap " + hex_id(id));
}

// Hands back the same element, so the check can wrap a lookup before a cast to the kind's own
// type.
const ELEMENT_HEADER& gauge_tables::checked_kind(const ELEMENT_HEADER& element, int32_t kind) const
{
    if (element.kind != kind) {
        throw art_error(gauge_name_ + ": bitmap " + hex_id(element.bitmap_id) + " belongs to an element of kind " +
                        std::to_string(element.kind) + ", expected kind " + std::to_string(kind));
    }
    return element;
}

const ELEMENT_HEADER& gauge_tables::nth_element(int32_t kind, int n) const
{
    int seen = 0;
    for (const ELEMENT_HEADER* element : chain_) {
        // n counts from 0, and `seen` advances only on elements of the right kind, because &&
        // skips the rest. With n = 1 the second match is returned.
        if (element->kind == kind && seen++ == n) {
            return *element;
        }
    }
    throw art_error(gauge_name_ + ": the chain has no element " + std::to_string(n) + " of kind " + std::to_string(kind));
}

// Keeps chain order; a gauge without needles gives an empty list, not an error.
std::vector<const ELEMENT_NEEDLE*> gauge_tables::needles() const
{
    std::vector<const ELEMENT_NEEDLE*> found;
    for (const ELEMENT_HEADER* element : chain_) {
        if (element->kind == ELEMENT_TYPE_NEEDLE) {
            found.push_back(reinterpret_cast<const ELEMENT_NEEDLE*>(element));
        }
    }
    return found;
}

// Reflects a shape chosen at construction, not just the catalogue's.
bitmap_shape gauge_tables::shape(int32_t id) const
{
    auto found = bitmaps_.find(id);
    if (found == bitmaps_.end()) {
        throw art_error(gauge_name_ + ": bitmap " + hex_id(id) + " is not in the module's bitmap table");
    }
    return found->second;
}

std::vector<const MOUSERECT*> gauge_tables::mouse_areas() const
{
    std::vector<const MOUSERECT*> areas;
    for (const MOUSERECT* record : standin::mouse_records(module_->header())) {
        // Only child records become areas; other kinds of record are passed over, and the order is
        // kept.
        if (record->record_kind == MOUSE_RECORD_CHILD) {
            areas.push_back(record);
        }
    }
    return areas;
}

}  // namespace art
