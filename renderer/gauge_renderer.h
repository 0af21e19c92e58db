#pragma once

// Draws a gauge's element chain the way the host does, from the values its
// callbacks returned at the last draw. Pure black is transparent in every
// bitmap; everything else is opaque.

#include "gauge_instance.h"

#include <cstdint>
#include <filesystem>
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

// A module's bitmaps by id.
class bitmap_set {
public:
    virtual ~bitmap_set() = default;
    virtual const bitmap* find(int32_t id) const = 0;
};

// Decodes a Windows DIB (with or without its file header): 8 bits with a
// palette, 16 bits 5-5-5, 24 bits.
bitmap decode_bmp(const std::vector<uint8_t>& bytes);

// The bitmaps of a loaded module: its BITMAP resources in the win32 build;
// natively, the BMP files named <id>.bmp (id as 0x%X) in `native_folder`.
std::unique_ptr<bitmap_set> module_bitmaps(const standin::gauge_module& module,
                                           const std::filesystem::path& native_folder = {});

// The chain drawn in order over a transparent picture the size of the root
// bitmap, from the element states of the gauge's last draw.
picture draw_gauge(const standin::gauge_instance& gauge, const bitmap_set& bitmaps);

void write_png(const picture& image, const std::filesystem::path& file);

}  // namespace render
