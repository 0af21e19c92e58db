// The report's pictures: the fast encoder gives write_png's pixels, and a
// gauge's pictures come back exactly from its sheets.

#include "bench_error.h"
#include "picture_sheets.h"
#include "picture_writer.h"
#include "png_encoder.h"
#include "png_reading.h"
#include "report_reading.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>


namespace {

// A picture of one colour. The width is widened before the multiplication, so the pixel count is
// worked out in size_t and not in int.
render::picture filled(int width, int height, uint32_t pixel)
{
    return {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel)};
}

// Premultiplied pixels of every kind a gauge picture holds: opaque colours,
// nothing, and partly covered edges (channel values up to alpha).
render::picture varied(int width, int height)
{
    render::picture image = filled(width, height, 0);
    for (int i = 0; i < width * height; ++i) {
        // 37 is odd, so 256 pixels in a row run through the 256 alpha values once each before they
        // repeat. The first pixel has alpha 0 and is wholly empty.
        const uint32_t alpha = static_cast<uint32_t>((i * 37) % 256);
        // Scaling by alpha and rounding down keeps a channel from exceeding alpha, as
        // premultiplied pixels require. Pixel 1 has alpha 37, so red is 37 * 13 / 255 = 1 and
        // green 37 * 101 / 255 = 14.
        const uint32_t red = alpha * ((i * 13) % 256) / 255;
        const uint32_t green = alpha * ((i * 101) % 256) / 255;
        const uint32_t blue = alpha * ((i * 7) % 256) / 255;
        image.pixels[i] = alpha << 24 | red << 16 | green << 8 | blue;
    }
    return image;
}

// The expected result of decoding. PNG stores colours not multiplied by alpha, so premultiplied
// pixels have to be converted before they can be compared with a decoded file.
bench::rgba_image straight(const render::picture& image)
{
    return {image.width, image.height, bench::straight_rgba(image)};
}

// The decoded picture is checked twice, against write_png's file and against the pixels converted
// directly, so a mistake common to both writers would still show.
TEST(png_encoder, decodes_to_the_pixels_write_png_stores)
{
    test_support::scratch_directory scratch;
    bench::png_encoder encoder;
    const std::vector<render::picture> cases = {varied(1, 1), varied(17, 3), varied(64, 64), filled(5, 9, 0),
                                                filled(300, 2, 0xff204060), varied(1, 40)};
    for (const render::picture& image : cases) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        // One encoder serves the whole loop. The span does not own its bytes, so they are decoded
        // before the next round calls encode again.
        const std::span<const uint8_t> encoded = encoder.encode(image);
        const bench::rgba_image decoded = bench::decode_png(encoded, "encoded");
        render::write_png(image, scratch.path() / "today.png");
        EXPECT_EQ(decoded, bench::read_png_file(scratch.path() / "today.png"));
        EXPECT_EQ(decoded, straight(image));
    }
}

// An encoder may be reused, so nothing of an earlier picture may leak into a later file. The used
// one first takes a larger picture and then a tiny one, and must still give the same bytes as a
// fresh one.
TEST(png_encoder, gives_the_same_file_whatever_it_encoded_before)
{
    const render::picture image = varied(33, 21);
    bench::png_encoder fresh;
    const std::span<const uint8_t> first = fresh.encode(image);
    // Copied out, because the span only refers to bytes held elsewhere.
    const std::vector<uint8_t> expected(first.begin(), first.end());
    bench::png_encoder used;
    (void)used.encode(varied(200, 150));
    (void)used.encode(filled(2, 2, 0));
    const std::span<const uint8_t> again = used.encode(image);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), expected);
}

// Expected files are made first on one thread. Then four threads encode 20 pictures each, and the
// results must match byte for byte.
TEST(encode_png, gives_the_encoder_s_file_from_many_threads_at_once)
{
    const std::vector<render::picture> pictures = {varied(33, 21), varied(90, 7), filled(16, 16, 0xff336699)};
    std::vector<std::string> expected;
    bench::png_encoder encoder;
    for (const render::picture& picture : pictures) {
        const std::span<const uint8_t> bytes = encoder.encode(picture);
        expected.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // One list per thread, made before the threads start, so no two threads append to the same
    // vector.
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t) {
        // t is captured by value because the loop changes it while the thread runs. Adding it to
        // the round makes neighbouring threads work on different pictures at the same round.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                got[t].push_back(bench::encode_png(pictures[(t + round) % pictures.size()]));
            }
        });
    }
    // The lists may be read only after the threads that fill them have ended.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t t = 0; t < got.size(); ++t) {
        for (int round = 0; round < 20; ++round) {
            EXPECT_EQ(got[t][round], expected[(t + round) % pictures.size()]);
        }
    }
}

// 4 x 4 needs 16 pixels and gets 15. The 0 x 0 picture does have the matching number of pixels,
// none, and is refused all the same.
TEST(png_encoder, refuses_a_picture_whose_pixels_do_not_match_its_size)
{
    bench::png_encoder encoder;
    EXPECT_THROW(encoder.encode(render::picture{4, 4, std::vector<uint32_t>(15)}), bench::bench_error);
    EXPECT_THROW(encoder.encode(render::picture{0, 0, {}}), bench::bench_error);
}

std::string numbered_file(int i)
{
    // An int takes at most 11 characters, so with the p, the ending and the closing NUL the name
    // needs 17 bytes at most.
    char name[32];
    std::snprintf(name, sizeof name, "p%d.png", i);
    return name;
}

TEST(picture_writer, writes_every_queued_picture_in_one_file_each)
{
    test_support::scratch_directory scratch;
    bench::picture_writer writer(3);
    for (int i = 0; i < 20; ++i) {
        // Widths run from 10 to 29, so a picture written under another's name would be found out
        // by its size alone.
        writer.write(varied(10 + i, 7), scratch.path() / numbered_file(i));
    }
    // Writing is queued, so the files may be read back only once finish has returned.
    writer.finish();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(bench::read_png_file(scratch.path() / numbered_file(i)), straight(varied(10 + i, 7)));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "p0.png.part")) << "no file beside the pictures";
}

TEST(picture_writer, a_file_that_cannot_be_written_is_named_when_finishing)
{
    test_support::scratch_directory scratch;
    bench::picture_writer writer(2);
    // Stands outside the try block: a failure to write must not be thrown from here but kept until
    // finish.
    writer.write(varied(4, 4), scratch.path() / "missing-folder" / "p.png");
    try {
        writer.finish();
        FAIL() << "finish should throw";
    } catch (const bench::bench_error& error) {
        // Only the end of the path is looked for, since the scratch folder ahead of it is not
        // fixed by this test.
        EXPECT_NE(std::string(error.what()).find("missing-folder/p.png"), std::string::npos) << error.what();
    }
}

// An opaque face with an opaque needle: a bar two pixels wide at `position`.
render::picture needle_at(int position)
{
    render::picture image = varied(40, 30);
    for (uint32_t& pixel : image.pixels) {
        // Raises alpha to 255 and leaves the colours alone. They were at most the old alpha, so
        // the pixel stays a valid premultiplied one.
        pixel |= 0xff000000;
    }
    // The needle covers rows 5 to 24 and the columns position and position + 1, so position may be
    // 38 at most in a picture 40 wide.
    for (int y = 5; y < 25; ++y) {
        image.pixels[static_cast<size_t>(y) * 40 + position] = 0xffffffff;
        image.pixels[static_cast<size_t>(y) * 40 + position + 1] = 0xff102030;
    }
    return image;
}

struct sheets_case {
    std::string name;
    bench::sheet_options options;
};

// The same nine pictures go through three sets of options. Stored as parts or whole, spread over
// few sheets or many, they must be rebuilt to the very pixels that went in.
TEST(gauge_sheets, every_picture_comes_back_exactly_from_the_sheets)
{
    // Parts of a key, a return to an earlier picture, a change that is not
    // opaque (a new key), a change of size, a change too large for a part.
    std::vector<render::picture> run = {needle_at(3), needle_at(10), needle_at(20), needle_at(10)};
    render::picture faded = needle_at(20);
    // Alpha 40 hex is no less than any of the three channels, so the pixel is valid but partly
    // see-through. Laid over an opaque key, it would let the key show.
    faded.pixels[0] = 0x40102030;
    run.push_back(faded);
    run.push_back(needle_at(30));
    run.push_back(varied(12, 50));
    run.push_back(filled(40, 30, 0xff00ff00));
    run.push_back(needle_at(3));

    bench::sheet_options small_sheets;
    small_sheets.sheet_rows = 60;
    bench::sheet_options whole;
    whole.parts = false;
    for (const sheets_case& test : std::vector<sheets_case>{{"parts", {}}, {"small sheets", small_sheets}, {"whole", whole}}) {
        SCOPED_TRACE(test.name);
        test_support::scratch_directory scratch;
        std::filesystem::create_directories(scratch.path() / "frames");
        bench::picture_writer writer;
        bench::gauge_sheets sheets(writer, scratch.path(), "G", test.options);
        std::vector<int> indices;
        for (const render::picture& picture : run) {
            indices.push_back(sheets.add(picture));
        }
        // The sheets go first, since they hand their files to the writer. The writer then has to
        // finish before those files are read back.
        sheets.finish();
        writer.finish();

        EXPECT_EQ(indices[3], indices[1]) << "a picture seen before is stored once";
        EXPECT_EQ(indices[8], indices[0]);
        // Nine pictures with two repeats, at positions 3 and 8, leave seven entries.
        EXPECT_EQ(sheets.entries().size(), 7u);
        std::vector<bench::rgba_image> decoded;
        for (const std::string& name : sheets.sheets()) {
            decoded.push_back(bench::read_png_file(scratch.path() / name));
        }
        // Pointers are taken in a second loop, after the vector has stopped growing. Growth moves
        // the elements and would leave earlier pointers dangling.
        std::vector<const bench::rgba_image*> pointers;
        for (const bench::rgba_image& sheet : decoded) {
            pointers.push_back(&sheet);
        }
        for (size_t i = 0; i < run.size(); ++i) {
            SCOPED_TRACE("picture " + std::to_string(i));
            EXPECT_EQ(bench::rebuild_picture(sheets.entries(), static_cast<size_t>(indices[i]), pointers, "G"),
                      straight(run[i]));
        }
        const auto& entries = sheets.entries();
        if (test.options.parts) {
            EXPECT_EQ(entries[indices[1]].key, indices[0]) << "a moved needle is a part of the key";
            // Moving the needle from column 3 to 10 touches columns 3 to 11 in rows 5 to 24, a box
            // of 9 x 20 = 180 pixels, well below the quarter of 1200.
            EXPECT_LT(entries[indices[1]].width * entries[indices[1]].height, 40 * 30 / 4);
            EXPECT_EQ(entries[indices[4]].key, -1) << "a change that is not opaque cannot be laid over the key";
            EXPECT_EQ(entries[indices[7]].key, -1) << "a change of most of the picture is whole";
            EXPECT_LT(sheets.sheets().size(), run.size());
        } else {
            EXPECT_EQ(sheets.sheets().size(), entries.size()) << "one file per picture";
            for (const bench::sheet_entry& entry : entries) {
                // A key of -1 marks an entry that stands by itself, which with parts turned off
                // must hold for the whole list.
                EXPECT_EQ(entry.key, -1);
            }
        }
    }
}

TEST(rebuild_picture, refuses_entries_outside_their_sheet_or_key)
{
    // Four bytes per pixel: 4 x 4 x 4 = 64.
    const bench::rgba_image sheet{4, 4, std::vector<uint8_t>(64, 255)};
    const std::vector<const bench::rgba_image*> sheets = {&sheet};
    // The fields run: sheet, first row in it, place in the key, size, key. In the first case rows
    // 1 to 4 are asked of a sheet that ends at row 3. In the second, a part of 3 placed at 2
    // reaches 5 in a key of 4.
    const std::vector<std::vector<bench::sheet_entry>> cases = {
        {{0, 1, 0, 0, 4, 4, -1}},                          // rows past the sheet's end
        {{0, 0, 0, 0, 4, 4, -1}, {0, 0, 2, 2, 3, 3, 0}},   // part past the key's edge
        {{0, 0, 0, 0, 4, 4, -1}, {0, 0, 0, 0, 1, 1, 5}},   // key that does not exist
        {{1, 0, 0, 0, 4, 4, -1}},                          // sheet that does not exist
        {{0, 0, 0, 0, 2, 2, -1}, {0, 0, 0, 0, 1, 1, 1}},   // laid over itself
    };
    for (const auto& entries : cases) {
        // The last entry is the one rebuilt, and in the cases with two entries the first is valid,
        // so the refusal comes from the last one alone.
        EXPECT_THROW(bench::rebuild_picture(entries, entries.size() - 1, sheets, "case"), bench::bench_error);
    }
}

}  // namespace
