#include "dib_reader.h"

#include <string>

namespace dib {
namespace {

constexpr uint32_t plain = 0;
constexpr uint32_t bit_fields = 3;
constexpr size_t info_header_size = 40;

class byte_reader {
public:
    explicit byte_reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint32_t u32(size_t at, const char* field) const { return static_cast<uint32_t>(read(at, 4, field)); }
    uint16_t u16(size_t at, const char* field) const { return static_cast<uint16_t>(read(at, 2, field)); }
    int32_t i32(size_t at, const char* field) const { return static_cast<int32_t>(u32(at, field)); }

private:
    uint64_t read(size_t at, size_t length, const char* field) const
    {
        if (at > bytes_.size() || bytes_.size() - at < length) {
            throw dib_error(std::string("ends before its ") + field + " (byte " + std::to_string(at) + " of " +
                            std::to_string(bytes_.size()) + ")");
        }
        uint64_t value = 0;
        for (size_t i = 0; i < length; ++i) {
            value |= static_cast<uint64_t>(bytes_[at + i]) << (8 * i);
        }
        return value;
    }

    std::span<const uint8_t> bytes_;
};

bool contiguous(uint32_t mask)
{
    if (mask == 0) {
        return false;
    }
    while ((mask & 1) == 0) {
        mask >>= 1;
    }
    return (mask & (mask + 1)) == 0;
}

// One channel of a 16-bit pixel by its mask, widened to 8 bits.
uint32_t masked_channel(uint32_t pixel, uint32_t mask)
{
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) {
        ++bits;
    }
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    uint32_t widened = 0;
    for (int filled = 0; filled < 8; filled += bits) {
        widened = (widened << bits) | value;
    }
    return (widened >> ((8 + bits - 1) / bits * bits - 8)) & 0xff;
}

const uint8_t* row_of(std::span<const uint8_t> bytes, const dib_layout& layout, int32_t y)
{
    const int32_t stored = layout.top_down ? y : layout.height - 1 - y;
    return bytes.data() + layout.pixels_at + layout.row_bytes * static_cast<size_t>(stored);
}

[[noreturn]] void colour_outside_palette(int32_t x, int32_t y, uint8_t index, size_t palette_size)
{
    throw dib_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                    std::to_string(index) + " of a palette of " + std::to_string(palette_size));
}

// The fields of the info header that say what the bitmap is, as stored.
struct info_header {
    bool file_header = false;  // the data starts with a BMP file's 14-byte header
    size_t at = 0;             // where the info header starts
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0;        // negative for rows stored top row first
    uint16_t planes = 0;
    uint16_t depth = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
};

info_header read_info_header(const byte_reader& in, std::span<const uint8_t> bytes)
{
    info_header header;
    header.file_header = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    header.at = header.file_header ? 14 : 0;
    header.size = in.u32(header.at, "info header size");
    const size_t available = bytes.size() - header.at;
    if (available < info_header_size) {
        throw dib_error("holds " + std::to_string(available) + " bytes, less than a bitmap header (info header of " +
                        std::to_string(header.size) + " bytes; expected 40 or more)");
    }
    if (header.size < info_header_size || header.size > available) {
        throw dib_error("info header of " + std::to_string(header.size) + " bytes (expected 40 or more, within the " +
                        std::to_string(available) + " bytes of data)");
    }
    header.width = in.i32(header.at + 4, "width");
    header.height = in.i32(header.at + 8, "height");
    header.planes = in.u16(header.at + 12, "plane count");
    header.depth = in.u16(header.at + 14, "bit depth");
    header.compression = in.u32(header.at + 16, "compression");
    header.colours_used = in.u32(header.at + 32, "colour count");
    return header;
}

// Refuses what the reader does not draw: a size past the limit, more than
// one plane, another depth, compression, an oversized palette. Fills in the
// layout's size, orientation and depth.
void check_format(const info_header& header, dib_layout& layout)
{
    layout.depth = header.depth;
    layout.top_down = header.height < 0;
    const int64_t width = header.width;
    const int64_t height = layout.top_down ? -header.height : header.height;
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) {
        throw dib_error("size " + std::to_string(width) + " x " + std::to_string(height) + " (expected 1 to " +
                        std::to_string(largest_side) + " pixels each way)");
    }
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    if (header.planes != 1) {
        throw dib_error(std::to_string(header.planes) + " planes (expected 1)");
    }
    if (layout.depth != 8 && layout.depth != 16 && layout.depth != 24) {
        throw dib_error("a depth of " + std::to_string(layout.depth) + " bits per pixel (expected 8, 16 or 24)");
    }
    if (header.compression != plain && !(header.compression == bit_fields && layout.depth == 16)) {
        throw dib_error("compression " + std::to_string(header.compression) + " at " + std::to_string(layout.depth) +
                        " bits (expected none, or bit fields at 16 bits)");
    }
    if (header.colours_used > 256) {
        throw dib_error(std::to_string(header.colours_used) + " palette colours (expected at most 256)");
    }
}

// The three 16-bit colour masks of a bit-field bitmap; returns where the
// palette starts, after the masks when they follow a 40-byte header.
size_t read_bit_fields(const byte_reader& in, const info_header& header, dib_layout& layout)
{
    size_t after_header = header.at + header.size;
    if (header.compression != bit_fields) {
        return after_header;
    }
    // A 40-byte header is followed by the three masks; later headers hold them.
    const size_t at = header.size == info_header_size ? after_header : header.at + info_header_size;
    for (size_t i = 0; i < 3; ++i) {
        layout.masks[i] = in.u32(at + 4 * i, "colour masks");
        if (!contiguous(layout.masks[i]) || layout.masks[i] > 0xffff) {
            throw dib_error("16-bit colour mask " + std::to_string(layout.masks[i]) + " is not one run of bits");
        }
    }
    if (header.size == info_header_size) {
        after_header += 12;
    }
    return after_header;
}

// The palette of an 8-bit bitmap, or the colour table a deeper one may
// carry, read from `at`; returns where it ends.
size_t read_palette(const byte_reader& in, const info_header& header, size_t at, dib_layout& layout)
{
    // An 8-bit bitmap has a palette; a deeper one may carry a colour table
    // it does not use, which its rows follow all the same.
    const uint32_t colours = layout.depth == 8 && header.colours_used == 0 ? 256 : header.colours_used;
    for (uint32_t i = 0; i < colours; ++i) {
        const uint32_t entry = in.u32(at + 4 * static_cast<size_t>(i), "palette");
        if (layout.depth == 8) {
            layout.palette.push_back(entry & 0xffffff);
        }
    }
    return at + 4 * static_cast<size_t>(colours);
}

// Where the pixel rows start (the file header says so, otherwise they follow
// the palette) and that every row lies within the data.
void locate_rows(const byte_reader& in, std::span<const uint8_t> bytes, const info_header& header, size_t after_palette,
                 dib_layout& layout)
{
    layout.pixels_at = header.file_header ? in.u32(10, "pixel data offset") : after_palette;
    layout.row_bytes = (static_cast<size_t>(layout.width) * static_cast<size_t>(layout.depth) + 31) / 32 * 4;
    const uint64_t needed = static_cast<uint64_t>(layout.row_bytes) * static_cast<uint64_t>(layout.height);
    if (layout.pixels_at > bytes.size() || bytes.size() - layout.pixels_at < needed) {
        throw dib_error(std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels at " +
                        std::to_string(layout.depth) + " bits need " + std::to_string(needed) + " bytes from byte " +
                        std::to_string(layout.pixels_at) + ", " + std::to_string(bytes.size()) + " bytes in all");
    }
}

// Every colour of an 8-bit row within the palette.
void check_row_indices(const uint8_t* row, const dib_layout& layout, int32_t y)
{
    for (int32_t x = 0; x < layout.width; ++x) {
        if (row[x] >= layout.palette.size()) {
            colour_outside_palette(x, y, row[x], layout.palette.size());
        }
    }
}

// One row as 0x00RRGGBB, by depth.
void decode_row_8(const uint8_t* row, const dib_layout& layout, int32_t y, uint32_t* out)
{
    check_row_indices(row, layout, y);
    for (int32_t x = 0; x < layout.width; ++x) {
        out[x] = layout.palette[row[x]];
    }
}

void decode_row_16(const uint8_t* row, const dib_layout& layout, uint32_t* out)
{
    for (int32_t x = 0; x < layout.width; ++x) {
        const uint32_t pixel = row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        out[x] = (masked_channel(pixel, layout.masks[0]) << 16) | (masked_channel(pixel, layout.masks[1]) << 8) |
                 masked_channel(pixel, layout.masks[2]);
    }
}

void decode_row_24(const uint8_t* row, const dib_layout& layout, uint32_t* out)
{
    for (int32_t x = 0; x < layout.width; ++x) {
        const uint8_t* p = row + 3 * x;
        out[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
}

}  // namespace

dib_layout read_layout(std::span<const uint8_t> bytes)
{
    const byte_reader in(bytes);
    const info_header header = read_info_header(in, bytes);
    dib_layout layout;
    check_format(header, layout);
    const size_t palette_at = read_bit_fields(in, header, layout);
    const size_t after_palette = read_palette(in, header, palette_at, layout);
    locate_rows(in, bytes, header, after_palette, layout);
    return layout;
}

std::vector<uint32_t> read_pixels(std::span<const uint8_t> bytes, const dib_layout& layout)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
    for (int32_t y = 0; y < layout.height; ++y) {
        const uint8_t* row = row_of(bytes, layout, y);
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(layout.width);
        if (layout.depth == 8) {
            decode_row_8(row, layout, y, out);
        } else if (layout.depth == 16) {
            decode_row_16(row, layout, out);
        } else {
            decode_row_24(row, layout, out);
        }
    }
    return pixels;
}

dib_layout check(std::span<const uint8_t> bytes)
{
    dib_layout layout = read_layout(bytes);
    if (layout.depth == 8) {
        for (int32_t y = 0; y < layout.height; ++y) {
            check_row_indices(row_of(bytes, layout, y), layout, y);
        }
    }
    return layout;
}

}  // namespace dib
