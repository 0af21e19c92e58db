// gauge-art itself: the same sources give the same bytes, every file has the
// exact size, depth and palette its module declares, and a request it cannot
// fulfil fails with a message and leaves no file.
#include "artwork_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace artwork_test;
namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u16(const std::vector<uint8_t>& b, size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8);
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return u16(b, at) | (u16(b, at + 2) << 16);
}

struct run_result {
    int status = 0;
    std::string output;
};

run_result run_art(const std::string& arguments, const fs::path& folder)
{
    const fs::path log = folder / "gauge-art.log";
    const std::string command = std::string("\"") + gauge_art_program + "\" " + arguments + " > \"" + log.string() + "\" 2>&1";
    run_result result;
    result.status = std::system(command.c_str());
    std::ifstream in(log);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

std::string id_text(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

fs::path built_file(const artwork_module& entry, int32_t id)
{
    // The build names each file as the module's table writes the id.
    for (const auto& candidate : {hex(id), id_text(id)}) {
        const fs::path file = fs::path(entry.bitmap_folder) / (candidate + ".bmp");
        if (fs::exists(file)) {
            return file;
        }
    }
    return fs::path(entry.bitmap_folder) / (hex(id) + ".bmp");
}

class generator : public ::testing::TestWithParam<artwork_module> {};

TEST_P(generator, draws_the_same_bytes_again)
{
    const artwork_module& entry = GetParam();
    test_support::scratch_directory scratch;
    for (const auto& [id, shape] : bitmap_table(entry)) {
        const fs::path again = scratch.path() / (hex(id) + ".bmp");
        // As the build runs it: table, painter and caption from the catalogue.
        const run_result run = run_art("draw --module \"" + test_support::module_file(entry.gauge).string() +
                                           "\" --id " + hex(id) + " --output \"" + again.string() + "\"",
                                       scratch.path());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(read_bytes(again), read_bytes(built_file(entry, id))) << hex(id) << " differs from the build's";
    }
}

TEST_P(generator, files_have_their_declared_size_depth_and_palette)
{
    const artwork_module& entry = GetParam();
    for (const auto& [id, shape] : bitmap_table(entry)) {
        SCOPED_TRACE(hex(id));
        const std::vector<uint8_t> bytes = read_bytes(built_file(entry, id));
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(static_cast<int32_t>(u32(bytes, 18)), shape.width);
        EXPECT_EQ(static_cast<int32_t>(u32(bytes, 22)), shape.height);
        EXPECT_EQ(static_cast<int>(u16(bytes, 28)), shape.depth);
        EXPECT_EQ(u32(bytes, 30), 0u) << "compressed";
        if (shape.depth != 8) {
            EXPECT_EQ(u32(bytes, 46), 0u) << "a palette on a bitmap of " << shape.depth << " bits";
            continue;
        }
        const uint32_t colours = u32(bytes, 46);
        ASSERT_GE(colours, 1u);
        ASSERT_LE(colours, 256u);
        // Entry 0 is the transparent black; no other entry is pure black.
        const size_t palette = 14 + u32(bytes, 14);
        EXPECT_EQ(u32(bytes, palette) & 0xFFFFFF, 0u);
        for (uint32_t i = 1; i < colours; ++i) {
            EXPECT_NE(u32(bytes, palette + 4 * i) & 0xFFFFFF, 0u) << "palette entry " << i << " is pure black";
        }
        if (std::string(entry.gauge) == "ZEL2_G_Meter" && id == 0x1300) {
            EXPECT_EQ(colours, 4u) << "the needle's palette";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(built_modules, generator, ::testing::ValuesIn(artwork_modules),
                         [](const auto& tested) { return std::string(tested.param.gauge); });

TEST(generator_errors, a_bitmap_no_element_shows_fails_and_writes_nothing)
{
    test_support::scratch_directory scratch;
    const artwork_module& vsi = module_entry("ZEL2_VSI");
    const fs::path out = scratch.path() / "0x9900.bmp";
    const run_result run = run_art("draw --module \"" + test_support::module_file("ZEL2_VSI").string() + "\" --bitmaps " +
                                       bitmap_table_text(vsi) + ",0x9900:10x10:8 --id 0x9900 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("no element shows bitmap 0x9900"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(generator_errors, a_module_outside_the_catalogue_needs_its_table_by_hand)
{
    test_support::scratch_directory scratch;
    const fs::path out = scratch.path() / "x.bmp";
    const run_result run = run_art("draw --module \"" + test_support::fixture_file("frame_probe").string() +
                                       "\" --id 0x100 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("not in this tree's module catalogue"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(generator_errors, a_malformed_bitmap_table_is_named)
{
    test_support::scratch_directory scratch;
    const fs::path out = scratch.path() / "x.bmp";
    const run_result run = run_art("draw --module \"" + test_support::module_file("ZEL2_VSI").string() +
                                       "\" --bitmaps 0x1300:248x248:12 --id 0x1300 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("depth 12 is not 8, 16 or 24"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(generator_errors, a_file_that_is_no_module_is_refused)
{
    test_support::scratch_directory scratch;
    const fs::path not_module = scratch.path() / "plain.gau";
    std::ofstream(not_module) << "not a library";
    const run_result run = run_art("draw --module \"" + not_module.string() +
                                       "\" --bitmaps 0x1300:248x248:8 --id 0x1300 --output \"" +
                                       (scratch.path() / "x.bmp").string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("plain.gau"), std::string::npos) << run.output;
}

}  // namespace
