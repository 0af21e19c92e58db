// Bitmaps in (DIBs of the three depths the modules carry, from files and
// from the modules themselves) and pictures out (PNG).
#include "gauge_renderer.h"
#include "module_folders.h"
#include "synthetic_gauge.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

using namespace renderer_test;

// Writes the low 16 bits of the value, low byte first, as a DIB stores its numbers; higher bits
// are dropped.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Splits the value in two and leaves the byte order to put16, low half first, so 0x00ff8000 goes
// out as 00 80 ff 00.
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// The recipe that dib() turns into bytes. The fields are not checked against each other, so a test
// can declare a depth, size or compression that its rows do not match; most malformed cases are
// made that way.
struct dib_layout {
    int32_t width;
    int32_t height;  // negative for top-down rows
    uint16_t depth;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    // dib() writes the rows in this order whatever the sign of the height, so a test with a
    // positive height has to list the bottom row first.
    std::vector<std::vector<uint8_t>> rows;  // as stored, unpadded, first stored row first
    bool file_header = true;
    uint32_t compression = 0;
};

// Builds the header with its palette and the pixels apart and joins them last, because the file
// header in front must state the total size and where the pixels begin.
std::vector<uint8_t> dib(const dib_layout& layout)
{
    std::vector<uint8_t> info;
    put32(info, 40);
    put32(info, static_cast<uint32_t>(layout.width));
    // The cast keeps the bits of a negative height: -2 is written as fffffffe, which reads as -2
    // again when taken as signed.
    put32(info, static_cast<uint32_t>(layout.height));
    put16(info, 1);
    put16(info, layout.depth);
    put32(info, layout.compression);
    put32(info, 0);
    put32(info, 2835);
    put32(info, 2835);
    // The count of palette colours lands at byte 32 of the info header, which
    // each_refused_field_is_named overwrites to declare more colours than the table holds.
    put32(info, static_cast<uint32_t>(layout.palette.size()));
    put32(info, 0);
    for (uint32_t colour : layout.palette) {
        put32(info, colour);  // blue, green, red, 0 in memory
    }
    std::vector<uint8_t> pixels;
    for (const auto& row : layout.rows) {
        pixels.insert(pixels.end(), row.begin(), row.end());
        // Each row must end on a multiple of four bytes. Padding the whole vector after each row
        // does this, since the earlier rows already end on such a boundary: a row of 3 bytes gets
        // 1 more, a row of 9 gets 3.
        while (pixels.size() % 4 != 0) {
            pixels.push_back(0);
        }
    }
    std::vector<uint8_t> out;
    if (layout.file_header) {
        out = {'B', 'M'};
        // The 14 bytes are the two letters, the file size, four reserved bytes and the offset of
        // the pixels. For palette_bitmap(true) the info part is 40 + 3 * 4 = 52 bytes, so the
        // pixels begin at 66 and the file is 74 bytes long.
        put32(out, static_cast<uint32_t>(14 + info.size() + pixels.size()));
        put32(out, 0);
        put32(out, static_cast<uint32_t>(14 + info.size()));
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The two rows differ and each needs one byte of padding, so a wrong row order or a wrong row
// length changes the decoded picture.
dib_layout palette_bitmap(bool file_header)
{
    // Stored bottom-up: the first stored row is the picture's bottom row.
    return {3, 2, 8, {0x000000, 0x010101, 0xff8000}, {{2, 1, 0}, {0, 0, 2}}, file_header};
}

TEST(decode_bmp, eight_bit_palette_with_or_without_the_file_header)
{
    // Without the file header no offset to the pixels is given, so their start has to follow from
    // the info header and the palette size.
    for (bool file_header : {true, false}) {
        const render::bitmap image = render::decode_bmp(dib(palette_bitmap(file_header)));
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x000000, 0x000000, 0xff8000, 0xff8000, 0x010101, 0x000000}))
            << "top row first; file header " << file_header;
    }
}

TEST(decode_bmp, sixteen_bit_five_five_five_widens_each_channel)
{
    // Packs red into bits 10 to 14, green into 5 to 9 and blue into 0 to 4, then stores the word
    // low byte first.
    auto word = [](uint32_t red, uint32_t green, uint32_t blue) {
        const uint32_t value = red << 10 | green << 5 | blue;
        return std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    };
    std::vector<uint8_t> top, bottom;
    for (const auto& w : {word(31, 31, 31), word(31, 0, 0), word(1, 1, 1)}) {
        top.insert(top.end(), w.begin(), w.end());
    }
    for (const auto& w : {word(0, 0, 0), word(0, 16, 0), word(0, 0, 1)}) {
        bottom.insert(bottom.end(), w.begin(), w.end());
    }
    const render::bitmap image = render::decode_bmp(dib({3, 2, 16, {}, {bottom, top}}));
    // Widening takes 31 to 255, 1 to 8 and 16 to 132 (0x84). A plain shift by three would stop at
    // 248, and white would come out as 0xf8f8f8.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xffffff, 0xff0000, 0x080808, 0x000000, 0x008400, 0x000008}));
}

TEST(decode_bmp, twenty_four_bit_top_down_rows_with_padding)
{
    // Three pixels make nine bytes a row, padded to twelve.
    const render::bitmap image = render::decode_bmp(
        dib({3, -2, 24, {}, {{0x01, 0x02, 0x03, 0, 0, 0, 0xff, 0xff, 0xff}, {0x30, 0x20, 0x10, 1, 1, 1, 0, 0, 0}}}));
    // The stored bytes are blue, green, red, so 01 02 03 reads as 0x030201. With the negative
    // height the first stored row is also the first row of the picture.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x030201, 0x000000, 0xffffff, 0x102030, 0x010101, 0x000000}));
}

struct malformed_case {
    const char* name;
    std::vector<uint8_t> bytes;
    // A part of the message the error must contain, so that a case refused for some other reason
    // still fails.
    const char* says;
};

std::vector<malformed_case> malformed_cases()
{
    auto truncated = dib(palette_bitmap(true));
    // A stored row is three pixels and one byte of padding, so cutting three bytes takes two real
    // pixels and not padding alone.
    truncated.resize(truncated.size() - 3);
    auto wrong_depth = dib({1, 1, 32, {}, {{1, 2, 3, 4}}});
    auto compressed = dib({1, 1, 8, {0xffffff}, {{0}}, true, 1});
    // A palette of two has the indices 0 and 1; 2 is the first one past it.
    auto past_palette = dib({2, 1, 8, {0x000000, 0xffffff}, {{1, 2}}});
    auto no_width = dib({0, 1, 24, {}, {}});
    // A file header that puts the pixels at 26, followed by nothing but the size field of an info
    // header that calls itself 20 bytes long.
    std::vector<uint8_t> short_header = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 20, 0, 0, 0};
    return {{"truncated pixel data", truncated, "need"},
            {"32 bits a pixel", wrong_depth, "32 bits per pixel"},
            {"run-length compression", compressed, "compression 1"},
            {"a colour past the palette", past_palette, "palette of 2"},
            {"no width", no_width, "size 0 x 1"},
            {"an unknown info header", short_header, "info header of 20 bytes"},
            {"nothing at all", {}, "ends before"}};
}

TEST(decode_bmp, malformed_data_is_refused_with_what_is_wrong)
{
    for (const malformed_case& c : malformed_cases()) {
        try {
            render::decode_bmp(c.bytes);
            // Reached when nothing was thrown. The failure is recorded without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

// A 16-bit bitmap of one row with bit fields, without a file header: the
// masks follow a 40-byte info header, or lie inside a longer one.
std::vector<uint8_t> bit_field_dib(uint32_t header_size, const std::vector<uint32_t>& masks,
                                   const std::vector<uint16_t>& pixels, uint16_t depth = 16, uint16_t planes = 1)
{
    std::vector<uint8_t> out;
    put32(out, header_size);
    put32(out, static_cast<uint32_t>(pixels.size()));
    put32(out, 1);
    put16(out, planes);
    put16(out, depth);
    put32(out, 3);
    // The five zeros complete the 40-byte header: image size, two resolutions, colours used and
    // colours that matter.
    for (int i = 0; i < 5; ++i) {
        put32(out, 0);
    }
    if (header_size == 40) {
        for (uint32_t mask : masks) {
            put32(out, mask);
        }
    } else {
        for (uint32_t mask : masks) {
            put32(out, mask);
        }
        // Three masks take bytes 40 to 51 of the longer header, and the resize fills the rest with
        // zeros so that the pixels start at header_size. A header_size below 52 would cut masks
        // off again.
        out.resize(header_size, 0);
    }
    for (uint16_t pixel : pixels) {
        put16(out, pixel);
    }
    // Headers and masks are whole groups of four bytes, so padding the total pads the one row.
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    return out;
}

TEST(decode_bmp, bit_fields_and_unused_colour_tables_are_read_as_declared)
{
    struct accepted {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> pixels;
    };
    // Green has six bits here: 32 widens to 130 (0x82), where the middle value 16 of a five-bit
    // channel gives 0x84. The least blue widens from 1 to 8.
    const uint16_t white_565 = 0xffff, red_565 = 0xf800, half_green_565 = 32 << 5, least_blue_565 = 1;
    const accepted cases[] = {
        {"5-6-5 after a 40-byte header", bit_field_dib(40, {0xf800, 0x07e0, 0x001f}, {white_565, red_565, half_green_565, least_blue_565}),
         {0xffffff, 0xff0000, 0x008200, 0x000008}},
        {"5-6-5 inside a 108-byte header", bit_field_dib(108, {0xf800, 0x07e0, 0x001f}, {white_565, red_565, half_green_565, least_blue_565}),
         {0xffffff, 0xff0000, 0x008200, 0x000008}},
        {"4-4-4, each channel widened", bit_field_dib(40, {0x0f00, 0x00f0, 0x000f}, {0x0f80, 0x0001}), {0xff8800, 0x000011}},
        {"24 bits after a colour table they do not use", dib({2, 1, 24, {0x111111, 0x222222}, {{1, 2, 3, 4, 5, 6}}}),
         {0x030201, 0x060504}},
        {"the same without the file header", dib({2, 1, 24, {0x111111, 0x222222}, {{1, 2, 3, 4, 5, 6}}, false}),
         {0x030201, 0x060504}},
    };
    for (const accepted& c : cases) {
        try {
            EXPECT_EQ(render::decode_bmp(c.bytes).pixels, c.pixels) << c.name;
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

TEST(decode_bmp, each_refused_field_is_named)
{
    auto many_colours = dib(palette_bitmap(true));
    // Bytes 32 and 33 of the info header, behind the 14 of the file header, turn the count from 3
    // into 0x0101. The file is too short for such a table, so the count has to be refused before
    // the missing data is noticed.
    many_colours[14 + 32] = 1;
    many_colours[14 + 33] = 1;  // 257 colours
    // One row is stored where 16385 are declared, so here too the size must be refused before the
    // shortage. The message gives the height without its sign.
    auto tall_top_down = dib({1, -16385, 24, {}, {{1, 2, 3}}});
    const malformed_case cases[] = {
        {"two planes", bit_field_dib(40, {0xf800, 0x07e0, 0x001f}, {0}, 16, 2), "2 planes (expected 1)"},
        {"bit fields at 8 bits", bit_field_dib(40, {0xf800, 0x07e0, 0x001f}, {0}, 8), "compression 3 at 8 bits"},
        {"a mask of two runs", bit_field_dib(40, {0xf00f, 0x07e0, 0x001f}, {0}), "mask 61455 is not one run of bits"},
        {"a mask past 16 bits", bit_field_dib(108, {0x1f0000, 0x07e0, 0x001f}, {0}), "mask 2031616 is not one run of bits"},
        // The one pixel's bytes pass for the first mask; the data ends before the second.
        {"no masks after the header", bit_field_dib(40, {}, {0xf800}), "ends before its colour masks"},
        {"257 palette colours", many_colours, "257 palette colours (expected at most 256)"},
        {"a top-down bitmap past the largest side", tall_top_down, "size 1 x 16385"},
    };
    for (const malformed_case& c : cases) {
        try {
            render::decode_bmp(c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

class module_bitmap_files : public ::testing::TestWithParam<module_catalogue::module> {};

TEST_P(module_bitmap_files, every_bitmap_of_the_module_is_found_at_its_id_and_size)
{
    const module_catalogue::module& table = GetParam();
    test_support::scratch_directory scratch;
    standin::gauge_module module(test_support::module_file(table.gauge));
    const auto bitmaps = render::module_bitmaps(module, module_catalogue::bitmap_folder(table.gauge));
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(table.bitmaps.empty());
    for (const module_catalogue::bitmap& entry : table.bitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(entry.id));
        const render::bitmap* image = bitmaps->find(entry.id);
        ASSERT_NE(image, nullptr) << table.gauge;
        EXPECT_EQ(image->width, entry.width);
        EXPECT_EQ(image->height, entry.height);
        EXPECT_EQ(image->pixels.size(), static_cast<size_t>(entry.width) * entry.height);
    }
    // Looking up an id the set does not hold gives a null pointer, not an error.
    EXPECT_EQ(bitmaps->find(0x7f00), nullptr);
}

INSTANTIATE_TEST_SUITE_P(built_modules, module_bitmap_files, ::testing::ValuesIn(module_catalogue::modules),
                         [](const auto& tested) { return std::string(tested.param.gauge); });

TEST(module_bitmaps, natively_a_missing_folder_is_a_clear_error)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the win32 build reads the module's own resources";
#else
    test_support::scratch_directory scratch;
    standin::gauge_module module(test_support::module_file(module_catalogue::modules[0].gauge));
    // An empty path must fail as well as a folder that does not exist; for the latter the message
    // has to name the folder.
    EXPECT_THROW(render::module_bitmaps(module, {}), std::runtime_error);
    try {
        render::module_bitmaps(module, scratch.path() / "nowhere");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("nowhere"), std::string::npos) << error.what();
    }
#endif
}

TEST(write_png, the_file_holds_the_picture_with_straight_alpha)
{
    test_support::scratch_directory scratch;
    // Pixels are 0xAARRGGBB with the colour already multiplied by alpha, while a PNG holds it
    // undivided. Red 0x40 at alpha 0x80 must therefore be written as 64 * 255 / 128, rounded to
    // 0x80; the clear pixel must come out as zeros although its alpha cannot be divided by.
    render::picture image{3, 1, {0xff102030, 0x80400000, 0x00000000}};  // opaque, half-covered red, clear
    const auto file = scratch.path() / "picture.png";
    render::write_png(image, file);
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so three pixels give the
    // 12 bytes copied below before the buffer is freed.
    unsigned char* decoded = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    const std::vector<uint8_t> pixels(decoded, decoded + 12);
    stbi_image_free(decoded);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xff, 0x80, 0, 0, 0x80, 0, 0, 0, 0}));
    // A finished write must leave no file under the temporary name beside the picture.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "picture.png.partial"));
}

TEST(write_png, an_unwritable_place_is_a_clear_error_and_leaves_nothing)
{
    test_support::scratch_directory scratch;
    const auto file = scratch.path() / "no such folder" / "picture.png";
    EXPECT_THROW(render::write_png(render::picture{1, 1, {0xff000000}}, file), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
