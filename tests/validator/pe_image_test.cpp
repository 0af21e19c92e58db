// The PE reader: what it reads from a real module, and that a damaged file
// gives a clear error instead of a read past its data.
#include "pe_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// The caller gives the number of pixel bytes, separately from the size in the header, so a test
// can make a bitmap that is too short for what it claims.
std::vector<uint8_t> bitmap_bytes(int32_t width, int32_t height, uint16_t depth, size_t pixel_bytes)
{
    std::vector<uint8_t> data(40, 0);
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            data[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    // A negative height is stored as its two's complement: -3 becomes 0xFFFFFFFD.
    put32(8, static_cast<uint32_t>(height));
    data[12] = 1;
    data[14] = static_cast<uint8_t>(depth);
    // Four bytes for each of 2^depth colours, so 1024 bytes at depth 8; deeper bitmaps get no
    // palette.
    size_t palette = depth <= 8 ? 4u << depth : 0;
    data.resize(40 + palette + pixel_bytes, 0);
    return data;
}

TEST(bitmap_shape, reads_size_and_depth_of_a_whole_bitmap)
{
    std::string why;
    auto shape = module_file::read_bitmap_shape(bitmap_bytes(12, 4, 8, 12 * 4), why);
    ASSERT_TRUE(shape.has_value()) << why;
    EXPECT_EQ(shape->width, 12);
    EXPECT_EQ(shape->height, 4);
    EXPECT_EQ(shape->depth, 8);
    // Five pixels of three bytes make 15, padded to 16 for each of the three rows.
    auto top_down = module_file::read_bitmap_shape(bitmap_bytes(5, -3, 24, 16 * 3), why);
    ASSERT_TRUE(top_down.has_value()) << why;
    EXPECT_EQ(top_down->height, 3) << "a top-down bitmap has a negative height";
}

struct broken_bitmap {
    std::vector<uint8_t> data;
    const char* why;
};

TEST(bitmap_shape, rejects_bitmaps_that_cannot_be_drawn)
{
    // Each bitmap has one thing wrong. The second holds 36 pixel bytes where 12 x 4 needs 48; the
    // third has 64, more than the 48 its padded rows would take at 7 bits, so only the depth can
    // be refused.
    const std::vector<broken_bitmap> cases = {
        {std::vector<uint8_t>(20, 0), "less than a bitmap header"},
        {bitmap_bytes(12, 4, 8, 12 * 3), "need"},       // rows missing
        {bitmap_bytes(12, 4, 7, 64), "depth of 7"},
        {bitmap_bytes(0, 4, 8, 0), "0 x 4"},
    };
    for (const broken_bitmap& c : cases) {
        std::string why;
        EXPECT_FALSE(module_file::read_bitmap_shape(c.data, why).has_value()) << c.why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(pe_image, rejects_what_is_not_a_pe_file)
{
    // The right first two bytes with nothing after them: the signature alone must not be enough.
    EXPECT_THROW(module_file::pe_image(std::vector<uint8_t>{'M', 'Z'}), module_file::pe_error);
    std::vector<uint8_t> elf = {0x7f, 'E', 'L', 'F'};
    // Padded well past the 64 bytes of a DOS header, so the file is not merely too short.
    elf.resize(256, 0);
    EXPECT_THROW(module_file::pe_image{elf}, module_file::pe_error);
}

#if defined(_WIN32)
std::vector<uint8_t> file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(pe_image, reads_the_boundary_of_a_real_module)
{
    auto image = module_file::pe_image::from_file(test_support::module_file("ZEL2_VSI"));
    EXPECT_TRUE(image.is_pe32_i386());
    EXPECT_TRUE(image.is_dll());
    EXPECT_EQ(image.export_library_name(), "ZEL2_VSI.gau");
    std::vector<std::string> names;
    for (const auto& entry : image.exports()) {
        names.push_back(entry.name);
        const module_file::pe_section* section = image.section_of(entry.rva);
        ASSERT_NE(section, nullptr);
        // An export in a section that cannot be executed is data and not a function.
        EXPECT_FALSE(section->executable()) << entry.name << " is data";
    }
    std::sort(names.begin(), names.end());
    // Sorted first, so the order in which exports() lists them does not matter. The comparison is
    // exact, and a third export would fail it.
    EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));
    bool loader_imported = false;
    for (const auto& library : image.imports()) {
        if (library.name == "KERNEL32.dll") {
            loader_imported = std::find(library.functions.begin(), library.functions.end(), "LoadLibraryA") !=
                              library.functions.end();
        }
    }
    EXPECT_TRUE(loader_imported);
    // The expectations on the bitmap run only if it is found, so the flag turns a missing 0x1300
    // into a failure instead of a silent pass.
    bool dial_found = false;
    for (const auto& resource : image.resources()) {
        if (resource.type == module_file::resource_type_bitmap && resource.id == 0x1300) {
            std::string why;
            auto shape = module_file::read_bitmap_shape(resource.data, why);
            ASSERT_TRUE(shape.has_value()) << why;
            EXPECT_EQ(resource.language, 1033u);
            EXPECT_EQ(shape->width, 248);
            EXPECT_EQ(shape->height, 248);
            EXPECT_EQ(shape->depth, 8);
            dial_found = true;
        }
    }
    EXPECT_TRUE(dial_found);
}

// Every directory of a truncated or scribbled-on file is read to the end or
// refused with module_file::pe_error; nothing else may happen.
void read_everything(std::vector<uint8_t> bytes)
{
    // The outer try covers the constructor, which may refuse the file at once. Each reader has a
    // try of its own, so a refusal by one does not keep the next from running. An exception of
    // another type is not caught here and fails the test.
    try {
        module_file::pe_image image(std::move(bytes));
        // The plus sign turns each lambda into a plain function pointer; without it the four would
        // have different types and could not share one list.
        for (auto read : {+[](const module_file::pe_image& i) { i.exports(); },
                          +[](const module_file::pe_image& i) { i.imports(); },
                          +[](const module_file::pe_image& i) { i.resources(); },
                          +[](const module_file::pe_image& i) { i.export_library_name(); }}) {
            try {
                read(image);
            } catch (const module_file::pe_error&) {
            }
        }
    } catch (const module_file::pe_error&) {
    }
}

// There is no expectation on the results: the test passes if the reader comes through every
// damaged file without a crash or a foreign exception.
TEST(pe_image, damaged_files_are_refused_not_overread)
{
    std::vector<uint8_t> whole = file_bytes(test_support::module_file("ZEL2_VSI"));
    // The second loop writes at offsets up to 1023, so the file must be longer than that.
    ASSERT_GT(whole.size(), 1024u);
    // A step of 97 is odd, so the cuts fall at changing alignments, in the middle of fields as
    // well as between them: 0, 97, 194 and so on.
    for (size_t length = 0; length < whole.size(); length += 97) {
        read_everything({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)});
    }
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> scribbled = whole;
        for (int hits = 0; hits < 8; ++hits) {
            // Hits stay within the first 1024 bytes, where the headers and the section table
            // begin. Two may strike the same byte, so a round changes at most eight.
            scribbled[random() % 1024] = static_cast<uint8_t>(random());
        }
        read_everything(std::move(scribbled));
    }
}
#endif

}  // namespace
