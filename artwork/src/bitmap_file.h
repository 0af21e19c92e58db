#pragma once

// The bitmaps as Windows BMP files, the form the module resources take:
// 8 bits with a palette, 16 bits 5-5-5, or 24 bits, bottom row first.

#include "canvas.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace art {

struct indexed_image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<rgb8> palette;     // at most 256 entries
    std::vector<uint8_t> indices;  // top row first
};

// Reduces a flattened picture to at most `max_colours` palette entries.
// Transparent pixels get their own entry, written (0, 0, 0); the near-black
// of windows, where the picture has it, stays exactly (1, 1, 1); no drawn
// pixel maps to (0, 0, 0).
indexed_image reduce_to_palette(const flat_image& image, int max_colours);

std::vector<uint8_t> encode_bmp_8(const indexed_image& image);
// 5 bits per channel; a drawn pixel never becomes 0, the transparent value.
std::vector<uint8_t> encode_bmp_16(const flat_image& image);
std::vector<uint8_t> encode_bmp_24(const flat_image& image);

// Reads back what the encoders write (and any BMP or DIB the renderer
// reads), with (0, 0, 0) where the file holds the transparent colour;
// throws art_error naming what is wrong with any other bytes.
flat_image decode_bmp(const std::vector<uint8_t>& bytes);

// Writes beside the target and renames, so that a failure leaves no
// half-written file behind.
void write_file_whole(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::filesystem::path& file);

}  // namespace art
