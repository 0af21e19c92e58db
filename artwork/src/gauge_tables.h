#pragma once

// What the artwork is drawn from: the element chain, mouse list and bitmap
// table of a built module, read from the module itself so that every mark
// stands where the module's own calibration tables and ranges put it.

#include "gauge_module.h"
#include "gauge_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace art {

struct bitmap_shape {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;  // bits per pixel: 8, 16 or 24
};

int32_t parse_bitmap_id(const std::string& text);

// The bitmap table the module catalogue declares for a gauge; throws
// art_error for a gauge it does not hold.
std::map<int32_t, bitmap_shape> catalogue_bitmaps(const std::string& gauge_name);

// A size or depth of one bitmap chosen by hand instead of the declared one,
// to try a painter's art at another size; what is not chosen stays declared.
struct shape_choice {
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<int32_t> depth;
};

// The table with bitmap `id` given the chosen size and depth; throws
// art_error for a choice outside what a bitmap can be, or for an id the
// table lacks unless all three are chosen.
std::map<int32_t, bitmap_shape> with_shape_chosen(std::map<int32_t, bitmap_shape> table, int32_t id,
                                                  const shape_choice& choice);

class gauge_tables {
public:
    // With the module's bitmap table from the module catalogue.
    explicit gauge_tables(const std::string& module_file);
    // With one bitmap's size or depth chosen by hand (with_shape_chosen).
    gauge_tables(const std::string& module_file, int32_t id, const shape_choice& choice);

    const std::string& gauge_name() const { return gauge_name_; }
    const std::vector<ELEMENT_HEADER*>& chain() const { return chain_; }

    // The element that shows bitmap `id`: the id itself for static images
    // and needles, a frame of an icon, a strip or window of a moving image,
    // a texture or mask of a sprite.
    const ELEMENT_HEADER& element_showing(int32_t id) const;

    // The element showing `id`, which must be of `kind`.
    template <class Record>
    const Record& element_as(int32_t id, int32_t kind) const
    {
        return *reinterpret_cast<const Record*>(&checked_kind(element_showing(id), kind));
    }

    // The n-th element of a kind along the chain, counting from 0.
    template <class Record>
    const Record& nth_of_kind(int32_t kind, int n = 0) const
    {
        return *reinterpret_cast<const Record*>(&nth_element(kind, n));
    }
    std::vector<const ELEMENT_NEEDLE*> needles() const;

    const ELEMENT_HEADER& root() const { return *chain_.front(); }
    bitmap_shape shape(int32_t id) const;
    bitmap_shape root_shape() const { return shape(root().bitmap_id); }
    const std::map<int32_t, bitmap_shape>& bitmaps() const { return bitmaps_; }

    // The child areas of the mouse list, in list order.
    std::vector<const MOUSERECT*> mouse_areas() const;

private:
    const ELEMENT_HEADER& checked_kind(const ELEMENT_HEADER& element, int32_t kind) const;
    const ELEMENT_HEADER& nth_element(int32_t kind, int n) const;

    std::unique_ptr<standin::gauge_module> module_;
    std::string gauge_name_;
    std::vector<ELEMENT_HEADER*> chain_;
    std::map<int32_t, bitmap_shape> bitmaps_;
};

}  // namespace art
