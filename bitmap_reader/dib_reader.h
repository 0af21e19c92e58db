#pragma once

// The one reader of Windows DIBs (a module's bitmap resources, or .bmp files
// with their file header) for everyone who needs one: the renderer decodes
// with it, the validator and the bench's check before loading a module judge
// with it, so what one accepts the other can draw.
//
// Accepted: a BITMAPINFOHEADER (40 bytes or a later, longer one), one plane,
// 1 to 16384 pixels each way, 8 bits with a palette of 1 to 256 colours
// (0 meaning 256) and every pixel inside it, 16 bits (5-5-5, or bit fields of
// one run of bits each), or 24 bits; no compression. Everything else is a
// dib_error naming what is wrong.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace dib {

struct dib_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr int32_t largest_side = 16384;

// Where a DIB's parts lie and what they hold, read from its headers.
struct dib_layout {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 0;
    bool top_down = false;
    uint32_t masks[3] = {0x7c00, 0x03e0, 0x001f};  // 16 bits: red, green, blue
    std::vector<uint32_t> palette;                  // 8 bits: 0x00RRGGBB
    size_t pixels_at = 0;
    size_t row_bytes = 0;
};

// Reads the headers and palette and checks that the pixel rows lie within
// the data; throws dib_error.
dib_layout read_layout(std::span<const uint8_t> bytes);

// Every pixel as 0x00RRGGBB, top row first; throws dib_error for a pixel
// outside the palette.
std::vector<uint32_t> read_pixels(std::span<const uint8_t> bytes, const dib_layout& layout);

// The whole check, headers and pixels, without keeping the picture.
dib_layout check(std::span<const uint8_t> bytes);

}  // namespace dib
