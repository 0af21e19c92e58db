#include "live_pictures.h"

#include "bench_error.h"

#include <stb_image_write.h>

#include <algorithm>
#include <vector>

namespace bench {

std::string encode_live_picture(const render::picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        throw bench_error("a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                          " pixels cannot be sent");
    }
    std::vector<uint8_t> rgba(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t pixel = picture.pixels[i];
        const uint32_t alpha = pixel >> 24;
        for (int channel = 0; channel < 3; ++channel) {
            const uint32_t value = (pixel >> (16 - 8 * channel)) & 0xff;
            rgba[4 * i + channel] =
                static_cast<uint8_t>(alpha == 0 ? 0 : std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
        }
        rgba[4 * i + 3] = static_cast<uint8_t>(alpha);
    }
    std::string encoded;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &encoded, picture.width, picture.height, 4, rgba.data(), picture.width * 4);
    return encoded;
}

}  // namespace bench
