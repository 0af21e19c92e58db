#include "png_reading.h"

#include "bench_error.h"
#include "text_file.h"

#include <stb_image.h>

#include <memory>
#include <string>

namespace bench {

rgba_image decode_png(std::span<const uint8_t> bytes, const std::string& what)
{
    // A sheet is bounded well below this; a larger file is no report of ours.
    if (bytes.size() > (size_t{1} << 30)) {
        throw bench_error(what + ": too large for a picture of a report");
    }
    int width = 0, height = 0, channels = 0;
    // The size a file claims is checked before its pixels are unpacked: a
    // small file may claim a picture of gigabytes.
    constexpr int64_t most_pixels = int64_t{1} << 26;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) != 0 &&
        int64_t{width} * height > most_pixels) {
        throw bench_error(what + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels, more than a report's picture may have (" + std::to_string(most_pixels) + ")");
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        throw bench_error(what + ": not a PNG picture (" + stbi_failure_reason() + ")");
    }
    rgba_image image;
    image.width = width;
    image.height = height;
    image.bytes.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return image;
}

rgba_image read_png_file(const std::filesystem::path& file)
{
    const std::string bytes = read_regular_file(file, "picture", size_t{256} << 20);
    return decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, file.generic_string());
}

}  // namespace bench
