// What the drawn chain shows: colour key, filtering without fringes, strips
// and sprites seen only through their windows and masks, icons that read no
// frame they do not have, texts in their boxes.
#include "composition.h"
#include "gauge_geometry.h"
#include "synthetic_gauge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

using namespace renderer_test;
using render::bitmap_table;
using render::picture;

// All three channels are 0x80, so blending with white can only raise them; the fringe test relies
// on this to recognise a dark edge.
constexpr uint32_t grey = 0x808080;
constexpr int32_t face_id = 0x100;

// A face of one colour as the root of a chain.
struct face_chain {
    explicit face_chain(int32_t width, int32_t height, uint32_t colour = grey)
    {
        bitmaps.add(face_id, solid(width, height, colour));
    }
    // Puts the root in front as element 0. The first element handed in is therefore element 1,
    // which is the number missing_bitmaps looks for in the error message.
    std::vector<standin::element_state> with(std::vector<standin::element_state> more)
    {
        more.insert(more.begin(), state(root));
        return more;
    }
    ELEMENT_HEADER root = header(ELEMENT_TYPE_STATIC_IMAGE, face_id, {0, 0});
    bitmap_table bitmaps;
};

TEST(colour_key, pure_black_is_transparent_and_near_black_is_drawn)
{
    face_chain gauge(4, 1);
    // One test colour per column, over a face of the same size, so each column of the result
    // answers for one colour.
    gauge.bitmaps.add(0x200, painted(4, 1, [](int32_t x, int32_t) {
                          const uint32_t colours[] = {0x000000, 0x010101, 0x000001, 0xffffff};
                          return colours[x];
                      }));
    ELEMENT_HEADER overlay = header(ELEMENT_TYPE_STATIC_IMAGE, 0x200, {0, 0});
    const picture drawn = render::draw_elements(gauge.with({state(overlay)}), gauge.bitmaps);
    EXPECT_EQ(at(drawn, 0, 0), opaque | grey) << "black lets the face through";
    EXPECT_EQ(at(drawn, 1, 0), opaque | 0x010101) << "(1, 1, 1) is drawn";
    EXPECT_EQ(at(drawn, 2, 0), opaque | 0x000001) << "only pure black is transparent";
    EXPECT_EQ(at(drawn, 3, 0), opaque | 0xffffff);
}

TEST(colour_key, the_root_is_drawn_over_a_transparent_picture_of_its_size)
{
    face_chain gauge(3, 2, 0);
    // Adding under face_id again takes the place of the black face made by the constructor; the
    // size stays the same and one pixel is now coloured.
    gauge.bitmaps.add(face_id, painted(3, 2, [](int32_t x, int32_t y) { return x == 1 && y == 1 ? 0x123456u : 0u; }));
    const picture drawn = render::draw_elements(gauge.with({}), gauge.bitmaps);
    ASSERT_EQ(drawn.width, 3);
    ASSERT_EQ(drawn.height, 2);
    EXPECT_EQ(at(drawn, 0, 0), 0u) << "fully transparent where the root is black";
    EXPECT_EQ(at(drawn, 1, 1), opaque | 0x123456);
}

// A needle lying right of its pivot: value 0 points right, 180 left. Its
// record refers to its own table, so it stays where it was made.
struct needle_record {
    needle_record(const needle_record&) = delete;
    needle_record& operator=(const needle_record&) = delete;
    needle_record(int32_t id, PIXPOINT position, PIXPOINT pivot)
    {
        needle.header = header(ELEMENT_TYPE_NEEDLE, id, position, pivot);
        // The two points lie level with the position, 50 pixels to either side, half a turn apart
        // for a difference of 180. Values in the tests can therefore be read as degrees, with 90 a
        // quarter turn.
        points[0] = {{position.x + 50, position.y}, 0, 0};
        points[1] = {{position.x - 50, position.y}, 180, 0};
        needle.calibration = points;
        needle.calibration_count = 2;
    }
    NONLINEARITY points[2];
    ELEMENT_NEEDLE needle{};
};

TEST(needle_drawing, at_zero_the_bitmap_is_copied_with_its_pivot_on_the_position)
{
    face_chain gauge(40, 40);
    // Red counts the columns and green the rows, both from 1, so no two pixels are alike and none
    // is black, which would be left out as transparent.
    gauge.bitmaps.add(0x200, painted(10, 3, [](int32_t x, int32_t y) { return 0x010000u * (x + 1) + 0x000100u * (y + 1); }));
    needle_record hand(0x200, {20, 15}, {2, 1});
    const picture drawn = render::draw_elements(gauge.with({state(hand.needle.header, {0.0})}), gauge.bitmaps);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            // Pivot (2, 1) on position (20, 15) puts the bitmap's corner at (18, 14), so it covers
            // columns 18 to 27. An unturned needle must not be filtered, hence the exact
            // comparison.
            EXPECT_EQ(at(drawn, 18 + x, 14 + y), opaque | (0x010000u * (x + 1) + 0x000100u * (y + 1))) << x << ", " << y;
        }
    }
    // Columns 17 and 28 are the first ones outside the needle on either side and must still show
    // the face.
    EXPECT_EQ(at(drawn, 17, 15), opaque | grey);
    EXPECT_EQ(at(drawn, 28, 15), opaque | grey);
}

TEST(needle_drawing, a_quarter_turn_points_the_tip_downwards_about_the_pivot)
{
    face_chain gauge(40, 40);
    // The last column alone is red, so the test can tell the tip from the rest and see which way
    // the needle turned.
    gauge.bitmaps.add(0x200, painted(10, 1, [](int32_t x, int32_t) { return x == 9 ? 0xff0000u : 0x00ff00u; }));
    needle_record hand(0x200, {20, 10}, {0, 0});
    const picture drawn = render::draw_elements(gauge.with({state(hand.needle.header, {90.0})}), gauge.bitmaps);
    EXPECT_EQ(at(drawn, 20, 10), opaque | 0x00ff00) << "the pivot stays on the position";
    // The tip is 9 columns right of the pivot; a quarter turn clockwise takes it to row 10 + 9 =
    // 19. Turning the other way would send it to row 1.
    EXPECT_EQ(at(drawn, 20, 19), opaque | 0xff0000) << "the tip, nine pixels below";
    EXPECT_EQ(at(drawn, 29, 10), opaque | grey) << "nothing left where the tip was";
}

TEST(needle_drawing, a_turned_white_needle_over_a_grey_face_has_no_dark_fringe)
{
    face_chain gauge(80, 80);
    // A black border one pixel wide surrounds the white block, so filtering at the edge samples
    // both. Black must count there as missing and not as a dark colour, or the edge would fall
    // below the face's 0x80.
    gauge.bitmaps.add(0x200, painted(50, 7, [](int32_t x, int32_t y) {
                          return y >= 1 && y <= 5 && x >= 1 && x <= 48 ? 0xffffffu : 0x000000u;
                      }));
    needle_record hand(0x200, {40, 40}, {4, 3});
    for (double value : {17.0, 37.0, 123.4, 200.0, 333.3}) {
        const picture drawn = render::draw_elements(gauge.with({state(hand.needle.header, {value})}), gauge.bitmaps);
        int edge_pixels = 0, white_pixels = 0;
        for (uint32_t pixel : drawn.pixels) {
            ASSERT_EQ(channel(pixel, 3), 255u) << "over an opaque face everything stays opaque";
            for (int c = 0; c < 3; ++c) {
                ASSERT_GE(channel(pixel, c), 0x80u) << "darker than the face at value " << value;
            }
            // Counts pixels strictly between face and white. Without this count and the next, a
            // needle drawn unfiltered or not at all would pass the darkness check.
            edge_pixels += channel(pixel, 0) > 0x80 && channel(pixel, 0) < 0xff;
            white_pixels += pixel == (opaque | 0xffffff);
        }
        EXPECT_GT(edge_pixels, 20) << "the edges are filtered";
        EXPECT_GT(white_pixels, 100) << "the needle is drawn";
    }
}

TEST(needle_drawing, a_filtered_edge_over_transparency_keeps_its_colour)
{
    // A black face is wholly transparent, so the needle is blended with nothing and its edge
    // pixels keep a partial alpha.
    face_chain gauge(40, 40, 0x000000);
    gauge.bitmaps.add(0x200, painted(20, 5, [](int32_t, int32_t y) { return y >= 1 && y <= 3 ? 0xff8000u : 0u; }));
    needle_record hand(0x200, {20, 20}, {0, 2});
    const picture drawn = render::draw_elements(gauge.with({state(hand.needle.header, {33.0})}), gauge.bitmaps);
    int partial = 0;
    for (uint32_t pixel : drawn.pixels) {
        const uint32_t alpha = channel(pixel, 3);
        // Clear pixels carry no colour, and the divisions below need an alpha above zero.
        if (alpha == 0) {
            continue;
        }
        partial += alpha < 255;
        // Premultiplied: the straight colour is the needle's own orange.
        EXPECT_NEAR(channel(pixel, 2) * 255.0 / alpha, 255, 255.0 / alpha + 1);
        // The stored channel is rounded to a whole number, and dividing by alpha magnifies that
        // error, so the tolerance grows as alpha falls. At alpha 51 green is stored as 26 instead
        // of 25.6 and reads back as 130, within 255 / 51 + 1 = 6 of 128.
        EXPECT_NEAR(channel(pixel, 1) * 255.0 / alpha, 128, 255.0 / alpha + 1);
        EXPECT_EQ(channel(pixel, 0), 0u);
    }
    // Makes sure the loop met filtered edge pixels and not just opaque ones.
    EXPECT_GT(partial, 10);
}

// A strip of one colour per row behind a window whose opening is columns 2
// to 7, with one marking pixel painted on it.
struct strip_gauge : face_chain {
    // The strip names just 0x200; its window is looked up at the next id, 0x201. In the window
    // black leaves the face, 0x010101 opens onto the strip, and another colour is painted as it
    // is.
    strip_gauge() : face_chain(40, 40)
    {
        bitmaps.add(0x200, painted(10, 30, [](int32_t, int32_t y) { return row_colour(y); }));
        bitmaps.add(0x201, painted(10, 10, [](int32_t x, int32_t y) {
                        if (x == 5 && y == 5) {
                            return 0xffffffu;
                        }
                        return x >= 2 && x <= 7 ? 0x010101u : 0x000000u;
                    }));
        strip.header = header(ELEMENT_TYPE_MOVING_IMAGE, 0x200, {5, 5});
        // The strip has 30 rows and the window shows 10, which leaves 20 rows of travel for a
        // range of 10: one unit of value moves the strip by two rows.
        strip.min_y = 0;
        strip.max_y = 10;
    }
    // Red holds the row number plus one, so a pixel tells which strip row it came from: row 0 is
    // 0x0100ff and row 29 is 0x1e00ff. The full blue keeps each row clear of black.
    static uint32_t row_colour(int32_t row) { return 0x0000ffu | static_cast<uint32_t>(row + 1) << 16; }
    // The second value drives the vertical movement; the first, for the horizontal one, stays at
    // zero.
    picture draw_at(double value) { return render::draw_elements(with({state(strip.header, {0.0, value})}), bitmaps); }
    ELEMENT_MOVING_IMAGE strip{};
};

TEST(moving_image, the_strip_is_seen_only_through_the_window_opening)
{
    strip_gauge gauge;
    const picture drawn = gauge.draw_at(5);  // half the range: the strip 10 rows up
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool in_window = x >= 5 && x < 15 && y >= 5 && y < 15;
            // The window stands at column 5, so its opening columns 2 to 7 become 7 to 12 of the
            // picture, and its marking at (5, 5) becomes (10, 10).
            const bool opening = in_window && x >= 7 && x <= 12;
            const bool marking = x == 10 && y == 10;
            uint32_t expected = opaque | grey;
            if (marking) {
                expected = opaque | 0xffffff;
            } else if (opening) {
                // Value 5 moves the strip up by 10 rows: picture row 5, the top of the window,
                // shows strip row 10, and row 14 shows strip row 19.
                expected = opaque | strip_gauge::row_colour(y - 5 + 10);
            }
            ASSERT_EQ(at(drawn, x, y), expected) << x << ", " << y;
        }
    }
}

TEST(moving_image, range_ends_put_the_strip_ends_at_the_window_edges)
{
    strip_gauge gauge;
    EXPECT_EQ(at(gauge.draw_at(0), 8, 5), opaque | strip_gauge::row_colour(0)) << "minimum: top row at the window top";
    // At the maximum the offset is 20 rows, so the last window row shows strip row 9 + 20 = 29.
    // Column 8 lies in the opening and away from the marking.
    EXPECT_EQ(at(gauge.draw_at(10), 8, 14), opaque | strip_gauge::row_colour(29))
        << "maximum: bottom row at the window bottom";
    EXPECT_EQ(at(gauge.draw_at(-50), 8, 5), opaque | strip_gauge::row_colour(0)) << "held at the minimum";
    // A value that is not a number compares false with both limits, so clamping alone need not
    // catch it; the strip must stand at its minimum then.
    EXPECT_EQ(at(gauge.draw_at(std::numeric_limits<double>::quiet_NaN()), 8, 5), opaque | strip_gauge::row_colour(0));
}

TEST(moving_image, a_fractional_offset_blends_two_neighbouring_rows)
{
    strip_gauge gauge;
    const uint32_t pixel = at(gauge.draw_at(2.25), 8, 5);  // offset 4.5 rows
    EXPECT_EQ(channel(pixel, 3), 255u);
    // Rows 4 and 5 have red 5 and 6, and half of each is 5.5. The tolerance accepts rounding to
    // either side, and the small addition keeps a difference of exactly 0.5 from failing.
    EXPECT_NEAR(static_cast<double>(channel(pixel, 2)), (5 + 6) / 2.0, 0.5 + 1e-9) << "half of row 4 and half of row 5";
    EXPECT_EQ(channel(pixel, 0), 255u);
}

TEST(sprite, the_texture_is_seen_only_through_the_mask_opening)
{
    face_chain gauge(40, 40);
    gauge.bitmaps.add(0x200, solid(21, 21, 0xff0000));
    // The mask covers the whole picture and opens a block of 20 by 16 pixels, smaller than the
    // texture, so that the texture would show beyond it if the mask were ignored.
    gauge.bitmaps.add(0x201, painted(40, 40, [](int32_t x, int32_t y) {
                          return x >= 10 && x < 30 && y >= 12 && y < 28 ? 0x010101u : 0x000000u;
                      }));
    ELEMENT_SPRITE sprite{};
    sprite.header = header(ELEMENT_TYPE_SPRITE, 0x200, {0, 0}, {20, 20});
    sprite.scale_x = 1;
    sprite.scale_rotation = -1;
    for (double turn : {0.0, 30.0}) {
        const picture drawn = render::draw_elements(gauge.with({state(sprite.header, {0.0, 0.0, turn})}), gauge.bitmaps);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const bool opening = x >= 10 && x < 30 && y >= 12 && y < 28;
                // The texture reaches about 10 pixels from its centre to each side. The farthest
                // checked point is 6 * sqrt(2), about 8.5 pixels away, so it stays inside at any
                // turn; the ring beyond depends on the angle and is not checked.
                const bool texture = std::abs(x - 20) <= 6 && std::abs(y - 20) <= 6;  // inside the turned square
                if (!opening) {
                    ASSERT_EQ(at(drawn, x, y), opaque | grey) << x << ", " << y << " at " << turn;
                } else if (texture) {
                    ASSERT_EQ(at(drawn, x, y), opaque | 0xff0000) << x << ", " << y << " at " << turn;
                }
            }
        }
    }
}

TEST(sprite, the_shift_moves_the_texture_along_its_turned_axes)
{
    face_chain gauge(60, 60);
    // One red pixel in the very centre of a transparent texture marks where the centre went.
    gauge.bitmaps.add(0x200, painted(5, 5, [](int32_t x, int32_t y) { return x == 2 && y == 2 ? 0xff0000u : 0u; }));
    gauge.bitmaps.add(0x201, solid(60, 60, 0x010101));
    ELEMENT_SPRITE sprite{};
    sprite.header = header(ELEMENT_TYPE_SPRITE, 0x200, {0, 0}, {30, 30});
    // The scale turns the value 10 into a shift of -10, and the rotation scale likewise reverses
    // the value 90.
    sprite.scale_x = -1;
    sprite.scale_rotation = -1;
    // Turned a quarter clockwise, the texture's x axis points down: -10 along it is 10 pixels up.
    const picture drawn = render::draw_elements(gauge.with({state(sprite.header, {10.0, 0.0, 90.0})}), gauge.bitmaps);
    EXPECT_EQ(at(drawn, 30, 20), opaque | 0xff0000);
    // Were the shift not applied, the marker would be here, on the pivot.
    EXPECT_EQ(at(drawn, 30, 30), opaque | grey);
}

TEST(extreme_values, moving_elements_sent_far_off_the_picture_draw_nothing)
{
    face_chain gauge(30, 30);
    gauge.bitmaps.add(0x200, solid(9, 9, 0xff0000));
    // A mask that is open everywhere hides nothing, so a texture wrapped back into the picture
    // would be seen.
    gauge.bitmaps.add(0x201, solid(30, 30, 0x010101));
    ELEMENT_SPRITE sprite{};
    sprite.header = header(ELEMENT_TYPE_SPRITE, 0x200, {0, 0}, {15, 15});
    sprite.scale_x = 1;
    sprite.scale_y = 1;
    sprite.scale_rotation = 1;
    needle_record hand(0x200, {15, 15}, {4, 4});
    // 3e9 is beyond a signed 32-bit integer and 1e19 beyond a signed 64-bit one. Converting such a
    // number to an integer is undefined in C++, and a wrapped result could land inside the
    // picture.
    for (double value : {1e300, -1e300, 3e9, -3e9, 1e19}) {
        const picture drawn =
            render::draw_elements(gauge.with({state(sprite.header, {value, value, 12.5})}), gauge.bitmaps);
        for (uint32_t pixel : drawn.pixels) {
            ASSERT_EQ(pixel, opaque | grey) << value;
        }
        // A needle only turns, however large its value: it stays on its pivot.
        const picture turned = render::draw_elements(gauge.with({state(hand.needle.header, {value})}), gauge.bitmaps);
        EXPECT_EQ(at(turned, 15, 15), opaque | 0xff0000) << value;
    }
}

TEST(sprite, the_texture_scale_scales_the_texture_about_its_centre)
{
    face_chain gauge(40, 40);
    gauge.bitmaps.add(0x200, solid(9, 9, 0xff0000));
    gauge.bitmaps.add(0x201, solid(40, 40, 0x010101));
    ELEMENT_SPRITE sprite{};
    sprite.header = header(ELEMENT_TYPE_SPRITE, 0x200, {0, 0}, {20, 20});
    // Draws the sprite with the given horizontal scale and counts the fully red pixels in its
    // middle row. Partly covered end columns do not count.
    const auto red_columns = [&](float scale) {
        sprite.texture_scale_x = scale;
        sprite.texture_scale_y = 1.0f;
        const picture drawn = render::draw_elements(gauge.with({state(sprite.header, {0.0, 0.0, 0.0})}), gauge.bitmaps);
        int columns = 0;
        for (int32_t x = 0; x < 40; ++x) {
            columns += at(drawn, x, 20) == (opaque | 0xff0000);
        }
        // The nine rows centred on 20 are 16 to 24, so row 16 is the first one in and row 25 the
        // first one out whatever the horizontal scale.
        EXPECT_EQ(at(drawn, 20, 16), opaque | 0xff0000) << "rows unscaled at " << scale;
        EXPECT_EQ(at(drawn, 20, 25), opaque | grey) << "rows unscaled at " << scale;
        return columns;
    };
    EXPECT_EQ(red_columns(1.0f), 9);
    // Nine columns doubled are 18, centred on the middle of column 20: 17 whole columns and half a
    // one at each end. One column either way is left to the filter.
    EXPECT_NEAR(red_columns(2.0f), 17, 1) << "twice as wide, about the same centre";
    EXPECT_EQ(red_columns(0.0f), 9) << "no scale: drawn unscaled";
}

TEST(icon, values_outside_the_frames_draw_nothing_and_read_no_frame_beyond)
{
    face_chain gauge(8, 8);
    gauge.bitmaps.add(0x200, solid(4, 4, 0x00ff00));
    gauge.bitmaps.add(0x201, solid(4, 4, 0xff0000));  // no 0x202: reading it would fail
    ELEMENT_ICON icon{};
    icon.header = header(ELEMENT_TYPE_ICON, 0x200, {2, 2});
    icon.icon_count = 2;
    icon.mode = 3;
    // Draws the icon for one value. Frames 0 and 1 are the two bitmaps added above, matching
    // icon_count.
    const auto draw = [&](double value) {
        return render::draw_elements(gauge.with({state(icon.header, {value})}), gauge.bitmaps);
    };
    EXPECT_EQ(at(draw(0), 3, 3), opaque | 0x00ff00) << "frame 0 is the id itself";
    EXPECT_EQ(at(draw(1), 3, 3), opaque | 0xff0000) << "frame 1 is the id + 1";
    // 2 is the first value past the frames. 4294967295 turns into -1 if forced into a signed
    // 32-bit number, and -1 would lead to the id before the first frame.
    for (double value : {2.0, 4294967295.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        picture drawn;
        // Trying to use a bitmap the table lacks throws, so a draw without an exception shows that
        // no such frame was asked for.
        ASSERT_NO_THROW(drawn = draw(value)) << value;
        for (uint32_t pixel : drawn.pixels) {
            ASSERT_EQ(pixel, opaque | grey) << value;
        }
    }
}

TEST(hide_bit, a_hidden_element_is_not_drawn)
{
    face_chain gauge(8, 8);
    gauge.bitmaps.add(0x200, solid(4, 4, 0x00ff00));
    ELEMENT_HEADER overlay = header(ELEMENT_TYPE_STATIC_IMAGE, 0x200, {0, 0});
    const picture drawn = render::draw_elements(gauge.with({state(overlay, {}, {}, true)}), gauge.bitmaps);
    EXPECT_EQ(at(drawn, 1, 1), opaque | grey);
}

TEST(missing_bitmaps, an_element_naming_a_bitmap_the_set_lacks_is_a_clear_error)
{
    face_chain gauge(8, 8);
    ELEMENT_HEADER overlay = header(ELEMENT_TYPE_STATIC_IMAGE, 0x1a00, {0, 0});
    try {
        render::draw_elements(gauge.with({state(overlay)}), gauge.bitmaps);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        // The message has to give the id in upper-case hexadecimal and the element's place in the
        // chain, counted from the root as 0.
        EXPECT_NE(std::string(error.what()).find("0x1A00"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("element 1"), std::string::npos) << error.what();
    }
}

// Every kernel gives the scalar kernel's pictures to the bit.
TEST(kernels, every_kernel_this_processor_runs_composes_exactly_as_the_scalar_one)
{
    // A fixed seed repeats the same random numbers on each run. The reference picture is drawn in
    // this same test, so nothing depends on stored results.
    std::mt19937 random(6);
    face_chain gauge(120, 110, 0x304050);
    gauge.bitmaps.add(0x200, painted(61, 23, [&](int32_t, int32_t) {
                          const uint32_t roll = random() % 4;
                          // About a quarter of the pixels are transparent. Setting the lowest bit
                          // of the others keeps them from being black by chance.
                          return roll == 0 ? 0u : (random() & 0xffffff) | 1;
                      }));
    // The records are neither copyable nor movable, so each is allocated on its own; the vector
    // can then grow without disturbing the needle a chain entry was made from.
    std::vector<std::unique_ptr<needle_record>> hands;
    for (int i = 0; i < 12; ++i) {
        hands.push_back(std::make_unique<needle_record>(
            0x200, PIXPOINT{static_cast<int32_t>(random() % 120), static_cast<int32_t>(random() % 110)},
            PIXPOINT{static_cast<int32_t>(random() % 61), static_cast<int32_t>(random() % 23)}));
    }
    std::vector<standin::element_state> chain = {state(gauge.root)};
    for (const auto& hand : hands) {
        chain.push_back(state(hand->needle.header, {std::uniform_real_distribution<double>(-400, 400)(random)}));
    }
    // Strips shifted by fractions of a pixel across, down, and both.
    gauge.bitmaps.add(0x300, painted(90, 70, [&](int32_t, int32_t) {
                          return random() % 5 == 0 ? 0u : (random() & 0xffffff) | 1;
                      }));
    gauge.bitmaps.add(0x301, painted(37, 29, [](int32_t x, int32_t y) { return (x * y) % 7 == 3 ? 0u : 0x010101u; }));
    std::vector<std::unique_ptr<ELEMENT_MOVING_IMAGE>> strips;
    // The strip can travel 90 - 37 = 53 pixels across and 70 - 29 = 41 down over a range of 1. The
    // fractions added below are 11 pixels across and 7 down, so the first pair gives 30.61 and 7
    // pixels, the last 37.5 and 27.5.
    const double shifts[][2] = {{0.37, 0}, {0, 0.61}, {0.29, 0.83}, {0.5, 0.5}};
    for (const auto& shift : shifts) {
        auto strip = std::make_unique<ELEMENT_MOVING_IMAGE>();
        strip->header = header(ELEMENT_TYPE_MOVING_IMAGE, 0x300, {static_cast<int32_t>(random() % 90), static_cast<int32_t>(random() % 80)});
        strip->max_x = 1;
        strip->max_y = 1;
        chain.push_back(state(strip->header, {shift[0] + 11.0 / 53, shift[1] + 7.0 / 41}));
        strips.push_back(std::move(strip));
    }
    // The kernel choice is shared by the whole process. It is remembered here and put back at the
    // end so that later tests draw with the usual one.
    const render::detail::kernel_kind fastest = render::detail::active_kernel();
    render::detail::use_kernel(render::detail::kernel_kind::scalar);
    const picture expected = render::draw_elements(chain, gauge.bitmaps);
    for (auto kind : {render::detail::kernel_kind::sse2, render::detail::kernel_kind::avx2}) {
        // Running instructions the processor lacks would end the test program, so a kernel it does
        // not offer is passed over.
        if (!render::detail::kernel_available(kind)) {
            continue;
        }
        render::detail::use_kernel(kind);
        const picture drawn = render::draw_elements(chain, gauge.bitmaps);
        // Whole pixels are compared without any tolerance. A difference is recorded without
        // leaving the test, so the remaining kernel is tried and the original choice restored.
        EXPECT_EQ(drawn.pixels, expected.pixels) << "kernel " << static_cast<int>(kind);
    }
    render::detail::use_kernel(fastest);
}

// One painter draws a series of frames with draw_changed, which may keep layers from the frame
// before, while draw_elements composes each frame from nothing. The two must agree to the bit.
TEST(painter, keeping_unchanged_layers_draws_what_a_full_recomposition_draws)
{
    face_chain gauge(60, 60);
    gauge.bitmaps.add(0x200, painted(30, 5, [](int32_t x, int32_t) { return x % 3 == 0 ? 0u : 0xe0e0e0u; }));
    gauge.bitmaps.add(0x300, solid(10, 10, 0x2040a0));
    needle_record first(0x200, {30, 30}, {2, 2});
    needle_record second(0x200, {25, 35}, {2, 2});
    ELEMENT_HEADER cap = header(ELEMENT_TYPE_STATIC_IMAGE, 0x300, {25, 25});
    render::gauge_painter painter;
    // Which element changes first moves back and forth; the cap hides and shows.
    const double frames[][3] = {{0, 0, 0},  {10, 0, 0},  {10, 0, 0},  {10, 40, 0}, {20, 40, 0}, {20, 40, 1},
                                {5, 41, 1}, {5, 41, 0},  {5, 90, 0},  {5, 180, 0}, {95, 180, 0}, {95, 180, 0}};
    for (const auto& values : frames) {
        const auto chain = gauge.with({state(first.needle.header, {values[0]}), state(second.needle.header, {values[1]}),
                                       state(cap, {}, {}, values[2] != 0)});
        EXPECT_EQ(painter.draw_changed(chain, gauge.bitmaps).pixels, render::draw_elements(chain, gauge.bitmaps).pixels)
            << values[0] << ", " << values[1] << ", " << values[2];
    }
    // A full recomposition between two kept frames leaves nothing stale.
    const auto chain = gauge.with({state(first.needle.header, {33.0}), state(second.needle.header, {180.0}), state(cap)});
    // The layers kept from the loop show the first needle at 95. After this draw at 33 the next
    // frame moves it by one degree only, and a layer left over from the loop would show up in the
    // comparison.
    painter.draw(chain, gauge.bitmaps);
    const auto next = gauge.with({state(first.needle.header, {34.0}), state(second.needle.header, {180.0}), state(cap)});
    EXPECT_EQ(painter.draw_changed(next, gauge.bitmaps).pixels, render::draw_elements(next, gauge.bitmaps).pixels);
}

// Text tests need a font; they say which files they looked for if none is found.
TEST(string, the_text_is_drawn_left_in_its_box_with_its_capitals_centred)
{
    face_chain gauge(120, 50, 0x202020);
    ELEMENT_STRING text{};
    // The id -1 stands where other elements name a bitmap; none is added for the text.
    text.header = header(ELEMENT_TYPE_STRING, -1, {10, 8});
    text.box_width = 80;
    text.box_height = 30;
    text.text_colour = 0x00ff00;
    text.font_weight = 700;
    const picture drawn = render::draw_elements(gauge.with({state(text.header, {0.0}, "1888")}), gauge.bitmaps);
    // The bounds start beyond the picture, so if no text is drawn left stays at 1000 and the
    // checks below fail.
    int32_t left = 1000, top = 1000, bottom = -1, fully_lit = 0;
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            const uint32_t pixel = at(drawn, x, y);
            // The box at (10, 8) of 80 by 30 pixels covers columns 10 to 89 and rows 8 to 37;
            // outside it the face must be untouched.
            const bool inside = x >= 10 && x < 90 && y >= 8 && y < 38;
            if (!inside) {
                ASSERT_EQ(pixel, opaque | 0x202020) << "outside the box at " << x << ", " << y;
                continue;
            }
            ASSERT_EQ(channel(pixel, 2), channel(pixel, 0)) << "the text colour adds green alone";
            // Green text has no red or blue, so covering the face can only lower these two from
            // 0x20, and by equal amounts. Coloured edges would make them differ.
            ASSERT_LE(channel(pixel, 2), 0x20u);
            // Faintly covered pixels count too, so the bounds take in the softened edges of the
            // digits; fully_lit counts just the solid ones.
            if (channel(pixel, 1) > 0x20) {
                left = std::min(left, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            fully_lit += pixel == (opaque | 0x00ff00);
        }
    }
    EXPECT_GT(fully_lit, 30);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 14) << "left-aligned";
    // The row after the last one is the lower edge, hence the + 1. The box's middle is row 8 + 30
    // / 2 = 23.
    EXPECT_NEAR((top + bottom + 1) / 2.0, 8 + 15, 1.5) << "digits centred in the box, rows " << top << " to " << bottom;
    // The letters are set at three quarters of the box height, 22.5 pixels here, and
    // font_capital_height gives the part of that a capital takes. The tolerance allows for soft
    // edges.
    EXPECT_NEAR(bottom + 1 - top, 0.75 * 30 * render::font_capital_height, 2.5) << "digits as tall as capitals";
}

TEST(string, a_hidden_text_or_one_past_its_box_draws_nothing_outside)
{
    face_chain gauge(60, 30, 0x202020);
    ELEMENT_STRING text{};
    text.header = header(ELEMENT_TYPE_STRING, -1, {5, 5});
    text.box_width = 20;
    text.box_height = 20;
    text.text_colour = 0xffffff;
    text.font_weight = 500;
    // The last argument hides the text, so even the inside of its box has to show the plain face.
    const picture hidden = render::draw_elements(gauge.with({state(text.header, {0.0}, "123", true)}), gauge.bitmaps);
    for (uint32_t pixel : hidden.pixels) {
        ASSERT_EQ(pixel, opaque | 0x202020);
    }
    // Fourteen digits are far wider than the box of 20 pixels, so the text has to be cut at the
    // box edge: columns 5 to 24 may change and no others.
    const picture long_text =
        render::draw_elements(gauge.with({state(text.header, {0.0}, "88888888888888")}), gauge.bitmaps);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            if (x < 5 || x >= 25 || y < 5 || y >= 25) {
                ASSERT_EQ(at(long_text, x, y), opaque | 0x202020) << x << ", " << y;
            }
        }
    }
}

TEST(string, weights_choose_the_bold_or_the_regular_face)
{
    face_chain gauge(100, 40, 0x202020);
    ELEMENT_STRING text{};
    text.header = header(ELEMENT_TYPE_STRING, -1, {0, 0});
    text.box_width = 100;
    text.box_height = 40;
    text.text_colour = 0xffffff;
    // Measures how much light the text adds, as the sum over the picture of one channel above the
    // face's 0x20. White text never darkens the face, so no term falls below zero.
    const auto ink = [&](int32_t weight) {
        text.font_weight = weight;
        const picture drawn = render::draw_elements(gauge.with({state(text.header, {0.0}, "30.01")}), gauge.bitmaps);
        double sum = 0;
        for (uint32_t pixel : drawn.pixels) {
            sum += channel(pixel, 0) - 0x20;
        }
        return sum;
    };
    // The text and the box are the same for both weights, so the difference comes from the
    // strokes. A fifth more ink is asked for, which the same face used twice could not give.
    EXPECT_GT(ink(700), ink(500) * 1.2) << "bold strokes are heavier";
}

}  // namespace
