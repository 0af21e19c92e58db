/*
 * Builds the inputs of a drawing test and reads back its result: an element header is wrapped in a
 * state carrying its values and text, bitmaps are filled pixel by pixel from a function, and drawn
 * pixels are picked out and split into channels.
 */
#pragma once

// Hand-made element records and bitmaps, so that a test shows one drawing
// rule at a time without a module.

#include "gauge_renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace renderer_test {

inline ELEMENT_HEADER header(int32_t kind, int32_t bitmap_id, PIXPOINT position, PIXPOINT pivot = {0, 0})
{
    ELEMENT_HEADER element{};
    element.kind = kind;
    element.bitmap_id = bitmap_id;
    element.position = position;
    element.pivot = pivot;
    element.draw_flags = DRAW_FLAGS_FILTERED;
    return element;
}

// The state keeps a pointer to element, so pass a named header that outlives it.
inline standin::element_state state(ELEMENT_HEADER& element, std::vector<double> values = {}, std::string text = {},
                                    bool hidden = false)
{
    standin::element_state s;
    s.element = &element;
    s.kind = element.kind;
    s.bitmap_id = element.bitmap_id;
    s.values = std::move(values);
    s.text = std::move(text);
    s.hidden = hidden;
    return s;
}

template <typename colour_at>
render::bitmap painted(int32_t width, int32_t height, colour_at colour)
{
    render::bitmap image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Rows are stored top to bottom without padding, so (x, y) is at y * width + x.
            image.pixels[static_cast<size_t>(y) * width + x] = colour(x, y);
        }
    }
    return image;
}

inline render::bitmap solid(int32_t width, int32_t height, uint32_t rgb)
{
    return painted(width, height, [rgb](int32_t, int32_t) { return rgb; });
}

inline uint32_t at(const render::picture& image, int32_t x, int32_t y)
{
    return image.pixels.at(static_cast<size_t>(y) * image.width + x);
}

inline uint32_t channel(uint32_t pixel, int index)  // 0 blue, 1 green, 2 red, 3 alpha
{
    // Each channel is one byte: for 0xff102030, index 2 gives 0x10 and index 3 gives 0xff.
    return (pixel >> (8 * index)) & 0xff;
}

constexpr uint32_t opaque = 0xff000000u;

}  // namespace renderer_test
