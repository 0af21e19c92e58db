#pragma once

// Draws a gauge's element chain the way the host does, from the values its
// callbacks returned at the last draw. Pure black is transparent in every
// bitmap; everything else is opaque. Where each element goes for its values
// is gauge_geometry.h's, with every choice the gauges leave to the host.
//
// Not for use from two threads at once: bitmap sets and painters keep
// caches, and the font is loaded once per process.

#include "gauge_instance.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace render {

// A bitmap as a module carries it: 0x00RRGGBB per pixel, top row first.
struct bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// A drawn picture: premultiplied 0xAARRGGBB per pixel, top row first.
struct picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct prepared_bitmaps;
namespace detail {
class kept_layers;
}

// A module's bitmaps by id. The set also keeps each bitmap made ready for
// composition (colour key turned into alpha, premultiplied), so a bitmap
// that `find` returns must not change while the set lives.
class bitmap_set {
public:
    bitmap_set();
    virtual ~bitmap_set();
    bitmap_set(const bitmap_set&) = delete;
    bitmap_set& operator=(const bitmap_set&) = delete;

    virtual const bitmap* find(int32_t id) const = 0;

    // The composition's own form of the bitmaps; the renderer's business.
    prepared_bitmaps& prepared() const { return *prepared_; }

private:
    std::unique_ptr<prepared_bitmaps> prepared_;
};

// Bitmaps held in memory by id: for tests, and for artwork not yet built
// into a module.
class bitmap_table : public bitmap_set {
public:
    void add(int32_t id, bitmap image) { bitmaps_[id] = std::move(image); }
    const bitmap* find(int32_t id) const override;

private:
    std::map<int32_t, bitmap> bitmaps_;
};

// Decodes a Windows DIB (with or without its file header): 8 bits with a
// palette, 16 bits 5-5-5, 24 bits. Throws std::runtime_error naming what is
// wrong with the data.
bitmap decode_bmp(const std::vector<uint8_t>& bytes);

// The bitmaps of a loaded module: its BITMAP resources in the win32 build;
// natively, the BMP files named <id>.bmp (id in hexadecimal with a 0x
// prefix, as 0x1300.bmp or 0x0100.bmp) in `native_folder`. Every bitmap is
// read and decoded here, so the set does not depend on the module staying
// loaded. Throws std::runtime_error naming the file or resource at fault.
std::unique_ptr<bitmap_set> module_bitmaps(const standin::gauge_module& module,
                                           const std::filesystem::path& native_folder = {});

// The chain drawn in order over a transparent picture the size of the root
// bitmap, from the element states of the gauge's last draw. Throws
// std::runtime_error when the gauge names a bitmap the set lacks, or no font
// is found for a text.
picture draw_gauge(const standin::gauge_instance& gauge, const bitmap_set& bitmaps);

// The same from element states given directly, in chain order, the first
// being the root static image: for tests and for artwork previews.
picture draw_elements(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps);

// Draws one gauge again and again. `draw` recomposes every layer;
// `draw_changed` keeps the picture of the leading elements whose values,
// texts and hide bits are the same as at its previous call, and draws only
// from the first element that changed (nothing at all when none did).
class gauge_painter {
public:
    gauge_painter();
    ~gauge_painter();
    gauge_painter(const gauge_painter&) = delete;
    gauge_painter& operator=(const gauge_painter&) = delete;

    const picture& draw(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps);
    const picture& draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps);

private:
    std::unique_ptr<detail::kept_layers> kept_;  // and the frame both draw
};

// A PNG with straight (not premultiplied) alpha. Throws std::runtime_error
// naming the file when it cannot be written; a partial file is removed.
void write_png(const picture& image, const std::filesystem::path& file);

}  // namespace render
