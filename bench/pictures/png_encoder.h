#pragma once

// The bench's one PNG encoder, for the report's pictures and for whatever the
// live page is sent. Built for speed: zlib at its fastest level over rows
// that all use one filter (none), with no search. Each encoder keeps its compression state and
// buffers from one picture to the next, so a thread that owns one encodes
// without touching the heap once its buffers have grown to the largest
// picture (under Wine the C runtime's heap makes threads take turns).
//
// The pixels are those of render::write_png: straight alpha, each colour
// channel unpremultiplied with rounding.

#include "gauge_renderer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bench {

class png_encoder {
public:
    png_encoder();
    ~png_encoder();
    png_encoder(const png_encoder&) = delete;
    png_encoder& operator=(const png_encoder&) = delete;

    // The PNG file's bytes, valid until the next call. Throws bench_error
    // for a picture whose size does not match its pixels.
    std::span<const uint8_t> encode(const render::picture& image);

private:
    struct stream;
    std::unique_ptr<stream> stream_;
    std::vector<uint8_t> rows_;  // every row's filter byte and pixels
    std::vector<uint8_t> file_;
};

// The PNG of a picture from any thread, with an encoder taken from a shared
// set (made once per thread that needs one at a time, then reused): what the
// live workbench sends.
std::string encode_png(const render::picture& image);

// The straight-alpha channel value write_png stores for a premultiplied one.
uint8_t unpremultiplied(uint32_t value, uint32_t alpha);

// A picture's pixels as the PNG holds them: R, G, B, A bytes per pixel.
std::vector<uint8_t> straight_rgba(const render::picture& image);

}  // namespace bench
