// The check a module file passes before it is loaded: every built module
// passes it; a copy damaged where the loader would trip is refused with the
// check it fails. And the one bitmap reader: what the validator accepts the
// renderer draws, what the renderer refuses the validator refuses.
#include "module_file_check.h"
#include "pe_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Builds header, palette and pixels, with every pixel byte set to index. For dib_8bit(4, 2, 1, 8,
// 1) that is 40 bytes of header, 4 of palette and two rows of 4 bytes, 52 in all. Depths below 8
// work too; a depth must fit one byte, as only the low byte is stored.
std::vector<uint8_t> dib_8bit(uint32_t width, uint32_t height, uint32_t colours_used, uint16_t depth, uint8_t index)
{
    std::vector<uint8_t> data(40, 0);
    auto put32 = [&](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) {
            data[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    put32(0, 40);
    put32(4, width);
    put32(8, height);
    data[12] = 1;
    data[14] = static_cast<uint8_t>(depth);
    put32(32, colours_used);
    // A count of 0 in the header stands for the full palette, 256 colours at 8 bits.
    const uint32_t colours = colours_used != 0 ? colours_used : 1u << depth;
    data.resize(40 + 4 * colours, 0);
    // Rows are padded to a multiple of four bytes: 8 pixels of 1 bit are one byte, stored as 4.
    const size_t stride = (width * depth + 31) / 32 * 4;
    // resize fills only the bytes it adds, so the palette before them stays zero.
    data.resize(data.size() + stride * height, index);
    return data;
}

TEST(bitmap_rules, the_validator_refuses_what_the_renderer_cannot_draw)
{
    struct refused {
        const char* what;
        std::vector<uint8_t> data;
        const char* says;
    };
    // The first two bitmaps are complete for their depth, so only the depth can be refused. In the
    // others the pixel lies outside the palette: one colour allows index 0 only, sixteen allow 0
    // to 15.
    const std::vector<refused> cases = {
        {"one bit a pixel", dib_8bit(8, 2, 0, 1, 0), "depth of 1"},
        {"four bits a pixel", dib_8bit(8, 2, 0, 4, 0), "depth of 4"},
        {"a palette of one colour, pixels of colour 1", dib_8bit(4, 2, 1, 8, 1), "palette of 1"},
        {"a pixel past a full palette's used part", dib_8bit(4, 2, 16, 8, 200), "palette of 16"},
    };
    for (const refused& c : cases) {
        std::string why;
        EXPECT_FALSE(module_file::read_bitmap_shape(c.data, why).has_value()) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
    std::string why;
    // The other side of the limit: with two colours, index 1 is the last one allowed, and the
    // bitmap is accepted.
    EXPECT_TRUE(module_file::read_bitmap_shape(dib_8bit(4, 2, 2, 8, 1), why).has_value()) << why;
}

#if defined(_WIN32)
std::vector<uint8_t> file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<uint8_t>& bytes, size_t at)
{
    // The top byte is widened before the shift, because as an int a value of 0x80 or more would be
    // shifted into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST(module_file_check, every_built_module_may_be_loaded)
{
    for (const std::string& gauge : test_support::built_gauges()) {
        // An empty string means that no fault was found.
        EXPECT_EQ(module_file::module_file_fault(test_support::module_file(gauge)), "") << gauge;
    }
}

TEST(module_file_check, a_damaged_copy_is_refused_with_the_check_it_fails)
{
    const std::vector<uint8_t> good = file_bytes(test_support::module_file("ZEL2_VSI"));
    // The DOS header keeps the offset of the PE signature at 0x3c. The signature and the COFF
    // header take 4 + 20 bytes, and in a 32-bit image the data directories begin 96 bytes into the
    // optional header.
    const size_t pe = u32(good, 0x3c);
    const size_t optional = pe + 24;
    const size_t directories = optional + 96;
    struct damage {
        const char* what;
        size_t at;
        uint32_t value;
        const char* check;
    };
    // A data directory takes eight bytes, the RVA and then the size, so number 9 starts at 9 * 8 =
    // 72. Only the RVA is overwritten.
    const std::vector<damage> cases = {
        {"SizeOfHeaders past the file", optional + 60, 0x7fffffff, "headers: SizeOfHeaders"},
        {"SizeOfImage of 2 GB", optional + 56, 0x80000000u, "headers: an image of"},
        {"the entry point outside the code", optional + 16, 0x7ffffff0, "sections: the entry point"},
        {"the export directory past the image", directories + 0, 0x7fff0000, "directories: data directory 0"},
        {"the import directory past the image", directories + 8, 0x7fff0000, "directories: data directory 1"},
        {"a TLS directory past the image", directories + 72, 0x7fff0000, "directories: data directory 9"},
    };
    for (const damage& c : cases) {
        // Each case starts from the undamaged bytes, so the fault reported can only come from its
        // own change.
        std::vector<uint8_t> bytes = good;
        put32(bytes, c.at, c.value);
        std::string fault = module_file::module_image_fault(module_file::pe_image(bytes));
        // The fault must begin with the expected text, so a different check that happens to refuse
        // the file first does not count.
        EXPECT_EQ(fault.rfind(c.check, 0), 0u) << c.what << ": " << fault;
    }
    // Here the export directory itself stays valid and the damage lies one step further in, at the
    // address of an exported symbol.
    std::vector<uint8_t> bytes = good;
    const uint32_t exports_rva = u32(good, directories);
    const module_file::pe_image image{good};
    const module_file::pe_section* section = image.section_of(exports_rva);
    ASSERT_NE(section, nullptr);
    const size_t exports_at = section->raw_offset + (exports_rva - section->virtual_address);
    // Offset 28 of the export directory holds the RVA of the address table. The conversion below
    // uses the directory's section for it, so both must lie in the same one. The write replaces
    // the table's first entry.
    const uint32_t functions_rva = u32(good, exports_at + 28);
    put32(bytes, section->raw_offset + (functions_rva - section->virtual_address), 0x7ffff000);
    std::string fault = module_file::module_image_fault(module_file::pe_image(bytes));
    EXPECT_EQ(fault.rfind("exports: the export", 0), 0u) << fault;
}
#endif

}  // namespace
