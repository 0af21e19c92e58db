#include "live_pictures.h"

#include "bench_error.h"
#include "png_encoder.h"

namespace bench {

std::string encode_live_picture(const render::picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        throw bench_error("a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                          " pixels cannot be sent");
    }
    // The report's fast encoder: the same pixels as every picture the bench writes.
    return encode_png(picture);
}

}  // namespace bench
