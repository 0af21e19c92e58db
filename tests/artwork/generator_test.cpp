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

// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// compare with bytes known to exist.
std::vector<uint8_t> read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// BMP numbers are stored low byte first: the bytes 0x18 0x01 read as 0x118, or 280. at() throws
// past the end, so a file that is too short fails the test instead of reading stray memory.
uint32_t u16(const std::vector<uint8_t>& b, size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8);
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return u16(b, at) | (u16(b, at + 2) << 16);
}

// The status is std::system's own value, whose form differs between platforms, so the tests only
// compare it with 0. The output holds both standard output and standard error.
struct run_result {
    int status = 0;
    std::string output;
};

// Runs gauge-art through the shell and waits for it, so the log is complete when it is read back.
// The arguments are passed on as they are, so callers put the quotes around paths themselves. Each
// run in the same folder overwrites the log of the one before.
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

// Pads to four digits, where hex does not: 0x100 becomes 0x0100 here. From 0x1000 upwards the two
// agree.
std::string id_text(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// Tries both spellings of the id. When neither file exists it still returns a path, which
// read_bytes turns into an empty vector, so the caller's checks fail on the missing file.
fs::path built_file(const artwork_module& entry, int32_t id)
{
    // The build names each file as the module's table writes the id.
    for (const auto& candidate : {hex(id), id_text(id)}) {
        const fs::path file = fs::path(module_catalogue::bitmap_folder(entry.gauge)) / (candidate + ".bmp");
        if (fs::exists(file)) {
            return file;
        }
    }
    return fs::path(module_catalogue::bitmap_folder(entry.gauge)) / (hex(id) + ".bmp");
}

// Runs once for each module of the catalogue, which arrives as the test's parameter.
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
        // Stops at a failed run and prints what the program said; comparing bytes after it would
        // only hide the cause.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(read_bytes(again), read_bytes(built_file(entry, id))) << hex(id) << " differs from the build's";
    }
}

// Reads the header fields at their fixed places: width at byte 18, height at 22, bits per pixel at
// 28, compression at 30 and the number of palette colours at 46. The file header takes 14 bytes
// and the usual info header 40, hence the least size of 54.
TEST_P(generator, files_have_their_declared_size_depth_and_palette)
{
    const artwork_module& entry = GetParam();
    for (const auto& [id, shape] : bitmap_table(entry)) {
        SCOPED_TRACE(hex(id));
        const std::vector<uint8_t> bytes = read_bytes(built_file(entry, id));
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(static_cast<int32_t>(u32(bytes, 18)), shape.width);
        // The sign counts too: a BMP with a negative height stores its rows from the top, so
        // equality with a positive height also proves the bottom-up order.
        EXPECT_EQ(static_cast<int32_t>(u32(bytes, 22)), shape.height);
        EXPECT_EQ(static_cast<int>(u16(bytes, 28)), shape.depth);
        EXPECT_EQ(u32(bytes, 30), 0u) << "compressed";
        if (shape.depth != 8) {
            EXPECT_EQ(u32(bytes, 46), 0u) << "a palette on a bitmap of " << shape.depth << " bits";
            continue;
        }
        const uint32_t colours = u32(bytes, 46);
        // In a BMP of 8 bits, 0 in this field stands for the full 256 colours. The test wants the
        // count written out, and the loop below depends on it.
        ASSERT_GE(colours, 1u);
        ASSERT_LE(colours, 256u);
        // Entry 0 is the transparent black; no other entry is pure black.
        const size_t palette = 14 + u32(bytes, 14);
        // An entry is four bytes: blue, green, red and a spare one that the mask drops. With an
        // info header of 40 bytes the palette begins at byte 54, so entry 3 is at 66.
        EXPECT_EQ(u32(bytes, palette) & 0xFFFFFF, 0u);
        for (uint32_t i = 1; i < colours; ++i) {
            EXPECT_NE(u32(bytes, palette + 4 * i) & 0xFFFFFF, 0u) << "palette entry " << i << " is pure black";
        }
        if (std::string(entry.gauge) == "ZEL2_G_Meter" && id == 0x1300) {
            EXPECT_EQ(colours, 4u) << "the needle's palette";
        }
    }
}

// The gauge's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once.
INSTANTIATE_TEST_SUITE_P(built_modules, generator, ::testing::ValuesIn(artwork_modules),
                         [](const auto& tested) { return std::string(tested.param.gauge); });

// The id is not in the module's table, so width, height and depth are given by hand. Without them
// the program stops earlier with another message, which the table of refused shapes further down
// covers.
TEST(generator_errors, a_bitmap_no_element_shows_fails_and_writes_nothing)
{
    test_support::scratch_directory scratch;
    const fs::path out = scratch.path() / "0x9900.bmp";
    const run_result run = run_art("draw --module \"" + test_support::module_file("ZEL2_VSI").string() +
                                       "\" --id 0x9900 --width 10 --height 10 --depth 8 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("no element shows bitmap 0x9900"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(generator_errors, a_module_outside_the_catalogue_is_refused)
{
    test_support::scratch_directory scratch;
    const fs::path out = scratch.path() / "x.bmp";
    // The id and the output are well formed, so the module itself is what the message has to be
    // about.
    const run_result run = run_art("draw --module \"" + test_support::fixture_file("frame_probe").string() +
                                       "\" --id 0x100 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("not in this tree's module catalogue"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

// Only the depth is chosen here, so the depth is what has to be refused, and by its number.
TEST(generator_errors, a_depth_other_than_8_16_or_24_is_named)
{
    test_support::scratch_directory scratch;
    const fs::path out = scratch.path() / "x.bmp";
    const run_result run = run_art("draw --module \"" + test_support::module_file("ZEL2_VSI").string() +
                                       "\" --id 0x1300 --depth 12 --output \"" + out.string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("depth 12 is not 8, 16 or 24"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(generator_errors, a_file_that_is_no_module_is_refused)
{
    test_support::scratch_directory scratch;
    const fs::path not_module = scratch.path() / "plain.gau";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the program opens the file.
    std::ofstream(not_module) << "not a library";
    const run_result run = run_art("draw --module \"" + not_module.string() + "\" --id 0x1300 --output \"" +
                                       (scratch.path() / "x.bmp").string() + "\"",
                                   scratch.path());
    EXPECT_NE(run.status, 0);
    // Only the file's name is looked for, leaving the wording of the message free.
    EXPECT_NE(run.output.find("plain.gau"), std::string::npos) << run.output;
}

TEST(generator_choices, a_size_and_depth_chosen_by_hand_are_drawn_and_the_rest_stays_declared)
{
    // The face at half its size and 16 bits, then the catalogue's again.
    test_support::scratch_directory scratch;
    const fs::path chosen = scratch.path() / "chosen.bmp";
    const fs::path module = test_support::module_file("ZEL2_VSI");
    run_result run = run_art("draw --module \"" + module.string() + "\" --id 0x1300 --width 124 --height 124 --depth 16 "
                             "--output \"" + chosen.string() + "\"",
                             scratch.path());
    // The header checks below mean something only if the run succeeded; the program's own words
    // explain a failure.
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> bytes = read_bytes(chosen);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(u32(bytes, 18), 124u);
    EXPECT_EQ(u32(bytes, 22), 124u);
    EXPECT_EQ(u16(bytes, 28), 16u);
    // Only the height chosen: the width and depth are the declared ones.
    const fs::path taller = scratch.path() / "taller.bmp";
    // The expected width and depth come from the catalogue, so this part still holds if the face
    // is declared with another shape.
    const auto declared = bitmap_table(module_entry("ZEL2_VSI")).at(0x1300);
    run = run_art("draw --module \"" + module.string() + "\" --id 0x1300 --height 250 --output \"" + taller.string() + "\"",
                  scratch.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> taller_bytes = read_bytes(taller);
    ASSERT_GE(taller_bytes.size(), 54u);
    EXPECT_EQ(static_cast<int32_t>(u32(taller_bytes, 18)), declared.width);
    EXPECT_EQ(u32(taller_bytes, 22), 250u);
    EXPECT_EQ(static_cast<int>(u16(taller_bytes, 28)), declared.depth);
}

// Each case breaks one rule: a side just below the smallest, a side just above the largest, a
// depth not offered, and an unlisted id with its depth left out. The message has to name the value
// or the options concerned.
TEST(generator_errors, a_shape_chosen_outside_what_a_bitmap_can_be_is_named)
{
    struct refused {
        const char* options;
        const char* says;
    };
    const refused cases[] = {
        {"--id 0x1300 --width 0", "a width of 0 pixels (expected 1 to 16384)"},
        {"--id 0x1300 --height 16385", "a height of 16385 pixels (expected 1 to 16384)"},
        {"--id 0x1300 --depth 32", "depth 32 is not 8, 16 or 24"},
        {"--id 0x9900 --width 10 --height 10", "0x9900 is not in the module's bitmap table; give its --width, --height and --depth"},
    };
    for (const refused& c : cases) {
        // A new folder for each case, so the check that no output exists cannot be upset by an
        // earlier one.
        test_support::scratch_directory scratch;
        const fs::path out = scratch.path() / "x.bmp";
        const run_result run = run_art("draw --module \"" + test_support::module_file("ZEL2_VSI").string() + "\" " +
                                           c.options + " --output \"" + out.string() + "\"",
                                       scratch.path());
        EXPECT_NE(run.status, 0) << c.options;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.options << ": " << run.output;
        EXPECT_FALSE(fs::exists(out)) << c.options;
    }
}

// PNG stores its numbers high byte first, the reverse of the BMP readers above.
uint32_t big_endian_u32(const std::vector<uint8_t>& b, size_t at)
{
    return (static_cast<uint32_t>(b.at(at)) << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}

TEST(preview, a_built_bitmap_is_shown_enlarged)
{
    test_support::scratch_directory scratch;
    const artwork_module& vsi = module_entry("ZEL2_VSI");
    const auto shape = bitmap_table(vsi).at(0x1300);
    const fs::path out = scratch.path() / "face.png";
    const run_result run = run_art("preview --input \"" + built_file(vsi, 0x1300).string() + "\" --output \"" +
                                       out.string() + "\" --scale 3",
                                   scratch.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> png = read_bytes(out);
    // A PNG opens with a signature of 8 bytes, then the length and type of its first chunk, 4
    // bytes each. The width therefore starts at byte 16 and the height at 20, and 24 bytes are
    // needed to read both.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(big_endian_u32(png, 16), static_cast<uint32_t>(3 * shape.width));
    EXPECT_EQ(big_endian_u32(png, 20), static_cast<uint32_t>(3 * shape.height));
}

// Starts from a bitmap the build made and spoils one thing at a time, so each refusal can be tied
// to the field that was changed. The last case is plain text instead.
TEST(preview, a_damaged_or_hostile_bitmap_is_refused_with_what_is_wrong)
{
    test_support::scratch_directory scratch;
    const std::vector<uint8_t> good = read_bytes(built_file(module_entry("ZEL2_VSI"), 0x1300));
    ASSERT_GE(good.size(), 54u);
    // Returns a copy with four bytes replaced, low byte first: 100000 is written as A0 86 01 00.
    // The good bytes stay as they were for the next case.
    auto with_u32 = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    std::vector<uint8_t> truncated = good;
    // Half the file still holds the whole header, so the size it declares is believable and only
    // the pixel rows run out.
    truncated.resize(good.size() / 2);
    struct refused {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // 0xFFFFFFF0 read as a signed number is -16, which is how the message shows it. A palette
    // count of 1 leaves index 0 as the only valid colour, so the face's other pixels point past
    // it.
    const refused cases[] = {
        // Claims far more pixels than the file holds: refused before anything is allocated.
        {"a size past the largest side", with_u32(22, 100000), "size 248 x 100000 (expected 1 to 16384"},
        {"a negative width", with_u32(18, 0xFFFFFFF0u), "size -16 x 248"},
        {"rows cut short", truncated, "bytes from byte"},
        {"a colour past its palette", with_u32(46, 1), "of a palette of 1"},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}, "not a bitmap gauge-art reads"},
    };
    for (const refused& c : cases) {
        const fs::path input = scratch.path() / "input.bmp";
        const fs::path out = scratch.path() / "out.png";
        // Truncating matters because all cases share one input file and their lengths differ: a
        // short one must not keep the tail of a longer one. Binary mode keeps Windows from
        // altering line-feed bytes.
        std::ofstream(input, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const run_result run =
            run_art("preview --input \"" + input.string() + "\" --output \"" + out.string() + "\"", scratch.path());
        EXPECT_NE(run.status, 0) << c.name;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << ": " << run.output;
        // The output path is shared as well, so this also relies on none of the earlier cases
        // having written it.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

}  // namespace
