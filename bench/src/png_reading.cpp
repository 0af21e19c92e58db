/*
 * Decodes PNG data from memory or from a file into RGBA bytes through stb_image, and reports a
 * failed decode as a bench_error that starts with the source's name.
 */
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
    // The size check above also keeps the cast to int in range. The final 4 makes stb_image
    // deliver four channels whatever the file holds, so a 2 x 3 picture gives 24 bytes. The
    // unique_ptr frees them even if the copy below throws.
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
    const std::string bytes = read_text_file(file, "picture", size_t{256} << 20);
    return decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, file.generic_string());
}

}  // namespace bench
