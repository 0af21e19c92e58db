/*
 * Encodes flattened pictures as uncompressed BMP bytes at 8, 16 or 24 bits, decodes BMP bytes back
 * into pixels, and reads and writes whole files. The 8-bit path first needs reduce_to_palette,
 * which keeps entry 0 for the transparent colour. The encoders share one pattern: headers, a
 * palette if there is one, then rows from the bottom up, padded to the stride. Transparent pixels
 * stay distinguishable from drawn ones through both the palette and the 16-bit reduction.
 */
#include "bitmap_file.h"

#include "art_error.h"
#include "dib_reader.h"

#include <libimagequant.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

namespace art {
namespace {

constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
constexpr int32_t pixels_per_metre = 2835;  // 72 dots per inch

// Low byte first, as BMP stores numbers. Bits above the low 16 are dropped by the casts.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Rounds a row up to whole 32-bit words, as BMP requires: 5 pixels at 24 bits are 120 bits, (120 +
// 31) / 32 gives 4 words, so 15 bytes of pixels take a 16-byte row.
uint32_t row_bytes(int32_t width, int depth)
{
    return ((static_cast<uint32_t>(width) * depth + 31) / 32) * 4;
}

// Writes both headers and reserves room for the whole file, so the caller can append palette and
// rows without reallocation. The caller must append exactly palette_entries four-byte entries
// before the pixels, because the pixel offset counts them: 256 entries put it at 14 + 40 + 1024 =
// 1078.
std::vector<uint8_t> headers(int32_t width, int32_t height, int depth, uint32_t palette_entries)
{
    const uint32_t pixel_bytes = row_bytes(width, depth) * static_cast<uint32_t>(height);
    const uint32_t offset = file_header_size + info_header_size + 4 * palette_entries;
    std::vector<uint8_t> out;
    out.reserve(offset + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixel_bytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, info_header_size);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));  // positive: bottom row first
    put16(out, 1);
    put16(out, static_cast<uint32_t>(depth));
    put32(out, 0);  // BI_RGB
    put32(out, pixel_bytes);
    put32(out, pixels_per_metre);
    put32(out, pixels_per_metre);
    put32(out, palette_entries);
    put32(out, 0);
    return out;
}

// Measures from row_start rather than from the start of the file: the headers take 54 bytes, which
// is not a multiple of 4, so the total size says nothing about a row's alignment.
void pad_row(std::vector<uint8_t>& out, size_t row_start, uint32_t stride)
{
    while (out.size() - row_start < stride) {
        out.push_back(0);
    }
}

// libimagequant spreads its work over OpenMP threads, and the order in which
// threads add up their sums changes the last bits of the palette. One thread
// keeps the same picture giving the same bytes.
void quantize_on_one_thread()
{
    using set_threads = void (*)(int);
    // Looked up at run time, so nothing here links against OpenMP. Where no such symbol is loaded,
    // the lookup gives null and the step is skipped.
    if (auto* set = reinterpret_cast<set_threads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

// The largest result is 7 * 255 * 255 = 455175, well inside an int. It is used for ranking only,
// so no square root is taken.
int squared_distance(rgb8 a, rgb8 b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    // Weighted towards green, as the eye is.
    return 2 * dr * dr + 4 * dg * dg + db * db;
}

// One deleter for the three libimagequant handles; the pointer type picks the matching destroy
// call.
struct liq_deleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

// Keeps the colours exactly when they fit beside the transparent entry, and otherwise lets
// libimagequant choose them. Either way the pixels are mapped by the nearest-colour search at the
// end, not by the library.
indexed_image reduce_to_palette(const flat_image& image, int max_colours)
{
    if (max_colours < 2 || max_colours > 256) {
        throw art_error("a palette holds 2 to 256 colours, not " + std::to_string(max_colours));
    }
    bool any_transparent = false;
    bool any_near_black = false;
    std::map<uint32_t, int> distinct;
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const rgb8 p = image.pixels[i];
        const bool clear = p == transparent;
        any_transparent |= clear;
        any_near_black |= p == near_black;
        rgba[4 * i + 0] = p.r;
        rgba[4 * i + 1] = p.g;
        rgba[4 * i + 2] = p.b;
        rgba[4 * i + 3] = clear ? 0 : 255;
        // Counting may stop at 257 distinct colours: at most 255 can be kept exactly, so a larger
        // count would not change the choice below.
        if (!clear && distinct.size() <= 256) {
            distinct.emplace((uint32_t{p.r} << 16) | (uint32_t{p.g} << 8) | p.b, 0);
        }
    }

    indexed_image out{image.width, image.height, {}, std::vector<uint8_t>(image.pixels.size())};
    // The transparent colour first, then the art's colours.
    out.palette.push_back(transparent);
    // Entry 0 is taken even when the picture has no transparent pixel, so a limit of 256 leaves
    // 255 for the art.
    const int art_colours = max_colours - 1;
    if (static_cast<int>(distinct.size()) <= art_colours) {
        // Few enough colours to keep them all exactly.
        for (auto& [key, index] : distinct) {
            index = static_cast<int>(out.palette.size());
            out.palette.push_back({static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)});
        }
    } else {
        quantize_on_one_thread();
        std::unique_ptr<liq_attr, liq_deleter> attr(liq_attr_create());
        // With transparent pixels present, the library's count has to cover a transparent entry
        // too, which is skipped below in favour of entry 0. Without them the full count would be
        // one too many.
        liq_set_max_colors(attr.get(), any_transparent ? max_colours : max_colours - 1);
        liq_set_speed(attr.get(), 1);
        // The library reads rgba in place, so that buffer must outlive this handle; it is declared
        // earlier and therefore destroyed later.
        std::unique_ptr<liq_image, liq_deleter> liq_picture(
            liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
        if (!liq_picture) {
            throw art_error("libimagequant cannot take the picture");
        }
        if (any_near_black) {
            liq_image_add_fixed_color(liq_picture.get(), liq_color{1, 1, 1, 255});
        }
        liq_result* raw_result = nullptr;
        if (liq_image_quantize(liq_picture.get(), attr.get(), &raw_result) != LIQ_OK) {
            throw art_error("libimagequant could not reduce the picture to " + std::to_string(max_colours) + " colours");
        }
        std::unique_ptr<liq_result, liq_deleter> result(raw_result);
        const liq_palette* palette = liq_get_palette(result.get());
        for (unsigned i = 0; i < palette->count; ++i) {
            const liq_color c = palette->entries[i];
            if (c.a < 128) {
                continue;  // the transparent entry: ours is entry 0
            }
            rgb8 entry{c.r, c.g, c.b};
            if (entry == transparent) {
                entry = near_black;  // a drawn colour must never read as a hole
            }
            // Holds the palette to max_colours whatever the library returned, which also keeps
            // every index within a byte.
            if (static_cast<int>(out.palette.size()) < max_colours) {
                out.palette.push_back(entry);
            }
        }
    }

    // Map every pixel to its nearest drawn entry; transparent to entry 0.
    std::map<uint32_t, uint8_t> cache;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const rgb8 p = image.pixels[i];
        if (p == transparent) {
            out.indices[i] = 0;
            continue;
        }
        const uint32_t key = (uint32_t{p.r} << 16) | (uint32_t{p.g} << 8) | p.b;
        auto found = cache.find(key);
        if (found == cache.end()) {
            // Both the default and the search start at 1, so a drawn pixel cannot land on the
            // transparent entry. On equal distances the lower index wins.
            int best = 1;
            int best_distance = std::numeric_limits<int>::max();
            for (size_t e = 1; e < out.palette.size(); ++e) {
                const int d = squared_distance(p, out.palette[e]);
                if (d < best_distance) {
                    best_distance = d;
                    best = static_cast<int>(e);
                }
            }
            found = cache.emplace(key, static_cast<uint8_t>(best)).first;
        }
        out.indices[i] = found->second;
    }
    return out;
}

std::vector<uint8_t> encode_bmp_8(const indexed_image& image)
{
    const uint32_t stride = row_bytes(image.width, 8);
    std::vector<uint8_t> out = headers(image.width, image.height, 8, static_cast<uint32_t>(image.palette.size()));
    for (rgb8 c : image.palette) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    // The signed counter lets the loop end at -1; an unsigned one would never fall below zero.
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        const auto* row = &image.indices[static_cast<size_t>(y) * image.width];
        out.insert(out.end(), row, row + image.width);
        pad_row(out, start, stride);
    }
    return out;
}

std::vector<uint8_t> encode_bmp_16(const flat_image& image)
{
    const uint32_t stride = row_bytes(image.width, 16);
    std::vector<uint8_t> out = headers(image.width, image.height, 16, 0);
    // An ordered dither, the same threshold for the three channels of a
    // pixel: shading keeps its smoothness at 32 levels, greys stay grey, and
    // a colour that 5 bits hold exactly comes out flat.
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int32_t x = 0; x < image.width; ++x) {
            const rgb8 p = image.at(x, y);
            // Runs over the odd numbers 1 to 31, read as 32nds of a level, so it never adds a
            // whole level.
            const int threshold = 2 * bayer[y % 4][x % 4] + 1;  // sixteenths of a level, times two
            auto five = [threshold](uint8_t v) {
                // Scales 0-255 to 0-31, adds the threshold and rounds down. A value of 128 is
                // 15.56 levels: threshold 1 gives 15 and threshold 31 gives 16, so neighbouring
                // pixels average out near the true shade. 255 gives 31 at every threshold.
                return static_cast<uint32_t>(std::min(31, (v * 31 * 32 + threshold * 255) / (255 * 32)));
            };
            uint32_t word = (five(p.r) << 10) | (five(p.g) << 5) | five(p.b);
            // A dark colour can round to zero in all three channels; 4, 4, 4 at threshold 1 does.
            // Lifting it keeps word 0 for transparent pixels alone.
            if (word == 0 && p != transparent) {
                word = (1u << 10) | (1u << 5) | 1u;  // the darkest drawn 5-5-5 colour
            }
            put16(out, word);
        }
        pad_row(out, start, stride);
    }
    return out;
}

std::vector<uint8_t> encode_bmp_24(const flat_image& image)
{
    const uint32_t stride = row_bytes(image.width, 24);
    std::vector<uint8_t> out = headers(image.width, image.height, 24, 0);
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int32_t x = 0; x < image.width; ++x) {
            const rgb8 p = image.at(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        pad_row(out, start, stride);
    }
    return out;
}

flat_image decode_bmp(const std::vector<uint8_t>& bytes)
{
    // The reader the renderer and the validator use, with its limits: a
    // file given to preview may be anything.
    try {
        // The layout is read first because read_pixels depends on it. Any dib_error from either
        // call leaves as an art_error, the type the rest of this code throws.
        const dib::dib_layout layout = dib::read_layout(bytes);
        const std::vector<uint32_t> pixels = dib::read_pixels(bytes, layout);
        flat_image image{layout.width, layout.height, {}};
        image.pixels.reserve(pixels.size());
        for (const uint32_t pixel : pixels) {
            image.pixels.push_back(
                {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
        }
        return image;
    } catch (const dib::dib_error& error) {
        throw art_error(std::string("not a bitmap gauge-art reads: ") + error.what());
    }
}

// Writes beside the target and renames at the end, so a failed write caught here leaves an
// existing file untouched. The inner block closes the stream before the rename.
void write_file_whole(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::filesystem::remove(partial);
            throw art_error(file.string() + ": cannot write the bitmap");
        }
    }
    std::filesystem::rename(partial, file);
}

std::vector<uint8_t> read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw art_error(file.string() + ": cannot read");
    }
    // An empty file gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace art
