#pragma once

// PNG files read back, for comparing reports: stb_image's decoder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace bench {

// Straight alpha, R, G, B, A bytes per pixel, top row first.
struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const rgba_image&) const = default;
};

// Throws bench_error naming `what` when the bytes are no PNG stb_image reads.
rgba_image decode_png(std::span<const uint8_t> bytes, const std::string& what);
// Throws bench_error naming the file.
rgba_image read_png_file(const std::filesystem::path& file);

}  // namespace bench
