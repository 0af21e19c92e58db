// Feeds any bytes to the bitmap reader the renderer and the validator share:
// each input is refused with dib_error or read whole; a read past the data,
// an overflow or a disagreement between the check and the decoder (the
// validator passing what the renderer cannot draw) is a finding.
#include "dib_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so any read past its end is caught.
    const std::vector<uint8_t> copy(data, data + size);
    const std::span<const uint8_t> bytes(copy);
    bool checked = false;
    try {
        dib::check(bytes);
        checked = true;
    } catch (const dib::dib_error&) {
    }
    bool decoded = false;
    try {
        const dib::dib_layout layout = dib::read_layout(bytes);
        const std::vector<uint32_t> pixels = dib::read_pixels(bytes, layout);
        if (pixels.size() != static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height)) {
            std::abort();
        }
        for (const uint32_t pixel : pixels) {
            if (pixel > 0xffffff) {
                std::abort();
            }
        }
        decoded = true;
    } catch (const dib::dib_error&) {
    }
    if (checked != decoded) {
        std::abort();
    }
    return 0;
}
