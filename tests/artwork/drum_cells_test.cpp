// The altimeter's drums and the compass strip against their layouts: each
// digit in its rows, the hatched cells of the ten-thousands drum, the
// hundreds drum's pitch of 24 rows, and the compass marks at the columns the
// strip's range puts each heading under the window's middle.
#include "artwork_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace artwork_test;

constexpr double glyph_luminance = 128;

// Rows of a strip with glyph pixels (light, not red).
std::vector<bool> glyph_rows(const render::bitmap& strip)
{
    std::vector<bool> rows(static_cast<size_t>(strip.height), false);
    for (int y = 0; y < strip.height; ++y) {
        for (int x = 0; x < strip.width; ++x) {
            if (luminance(pixel(strip, x, y)) >= glyph_luminance) {
                rows[static_cast<size_t>(y)] = true;
            }
        }
    }
    return rows;
}

// The pixels of rows [top, top + rows) of a strip, for comparing cells.
std::vector<uint32_t> cell_pixels(const render::bitmap& strip, int top, int rows)
{
    std::vector<uint32_t> out;
    for (int y = top; y < top + rows; ++y) {
        for (int x = 0; x < strip.width; ++x) {
            out.push_back(pixel(strip, x, y));
        }
    }
    return out;
}

class altimeter_drums : public ::testing::Test {
protected:
    void SetUp() override { standin::panel_host::get().reset(); }
    loaded_gauge g{"ZEL2_Altimeter"};
};

// Thousands and ten-thousands: eleven cells of 25 rows, glyphs in rows 2 to 21.
TEST_F(altimeter_drums, digit_drum_glyphs_stay_in_rows_2_to_21_of_their_cells)
{
    for (int32_t id : {0x1200, 0x1400}) {
        SCOPED_TRACE(hex(id));
        const render::bitmap& strip = g.bitmap(id);
        ASSERT_EQ(strip.height, 11 * 25);
        const std::vector<bool> rows = glyph_rows(strip);
        for (int cell = 0; cell < 11; ++cell) {
            const bool hatched = id == 0x1400 && (cell == 0 || cell == 10);
            if (hatched) {
                continue;
            }
            bool any = false;
            for (int r = 0; r < 25; ++r) {
                const bool lit = rows[static_cast<size_t>(cell * 25 + r)];
                any |= lit;
                if (lit) {
                    EXPECT_TRUE(r >= 2 && r <= 21) << "cell " << cell << " has glyph pixels in its row " << r;
                }
            }
            EXPECT_TRUE(any) << "cell " << cell << " is empty";
        }
    }
}

TEST_F(altimeter_drums, cells_show_the_digits_0_to_9_then_0_again)
{
    const render::bitmap& thousands = g.bitmap(0x1200);
    const render::bitmap& ten_thousands = g.bitmap(0x1400);
    EXPECT_EQ(cell_pixels(thousands, 0, 25), cell_pixels(thousands, 250, 25)) << "the two 0 cells differ";
    for (int cell = 1; cell < 10; ++cell) {
        EXPECT_EQ(cell_pixels(thousands, cell * 25, 25), cell_pixels(ten_thousands, cell * 25, 25))
            << "digit " << cell << " differs between the drums";
        EXPECT_NE(cell_pixels(thousands, cell * 25, 25), cell_pixels(thousands, 0, 25));
    }
}

TEST_F(altimeter_drums, ten_thousands_cells_0_and_10_are_red_and_white_hatching)
{
    const render::bitmap& strip = g.bitmap(0x1400);
    for (int cell : {0, 10}) {
        size_t reds = 0, whites = 0, total = 0;
        for (int y = cell * 25; y < cell * 25 + 25; ++y) {
            for (int x = 0; x < strip.width; ++x) {
                const uint32_t c = pixel(strip, x, y);
                reds += red(c) > 150 && green(c) < 90 && blue(c) < 90;
                whites += red(c) > 200 && green(c) > 200 && blue(c) > 200;
                ++total;
            }
        }
        EXPECT_GT(reds, total / 4) << "cell " << cell;
        EXPECT_GT(whites, total / 4) << "cell " << cell;
    }
}

// Hundreds: digit k in rows 16 + 24k to 32 + 24k, the foot of a 9 in rows
// 0 to 8 above them and the top of a 1 in rows 280 to 290 below.
TEST_F(altimeter_drums, hundreds_digits_stand_on_a_pitch_of_24_rows)
{
    const render::bitmap& strip = g.bitmap(0x1600);
    ASSERT_EQ(strip.height, 291);
    const std::vector<bool> rows = glyph_rows(strip);
    auto lit_between = [&](int from, int to) {
        for (int y = from; y <= to; ++y) {
            if (rows[static_cast<size_t>(y)]) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(lit_between(0, 8)) << "no foot of the 9 at the top";
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE("digit row " + std::to_string(k));
        EXPECT_TRUE(lit_between(16 + 24 * k, 32 + 24 * k));
        EXPECT_FALSE(lit_between(9 + 24 * k, 15 + 24 * k)) << "glyph pixels between two digits";
    }
    EXPECT_TRUE(lit_between(280, 290)) << "no top of the 1 at the bottom";
    EXPECT_EQ(cell_pixels(strip, 16, 17), cell_pixels(strip, 16 + 240, 17)) << "the two 0s differ";
}

// What the window shows for a whole thousands value is that value's cell,
// through the module's own callbacks and the renderer's strip placement.
TEST_F(altimeter_drums, the_drawn_altimeter_shows_each_thousands_digit_in_its_window)
{
    test_support::scratch_directory scratch;
    test_support::running_gauge running(test_support::module_file("ZEL2_Altimeter"));
    const auto* thousands = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(running.gauge.chain().at(3));
    const render::bitmap& strip = g.bitmap(thousands->header.bitmap_id);
    for (int digit = 0; digit < 10; ++digit) {
        standin::panel_host::get().set_variable(74, digit * 1000.0 + 20000);
        running.gauge.update();
        running.gauge.draw();
        const render::picture drawn = render::draw_gauge(running.gauge, *g.bitmaps);
        // Compare the middle of the window with the middle of cell `digit`.
        double difference = 0;
        int compared = 0;
        for (int y = 6; y < 19; ++y) {
            for (int x = 2; x < strip.width - 2; ++x) {
                const uint32_t shown = drawn.pixels[static_cast<size_t>(thousands->header.position.y + y) * drawn.width +
                                                    thousands->header.position.x + x];
                difference += std::fabs(luminance(shown & 0xFFFFFF) - luminance(pixel(strip, x, digit * 25 + y)));
                ++compared;
            }
        }
        EXPECT_LT(difference / compared, 12) << "the window does not show the cell of " << digit;
    }
}

class compass_strip : public ::testing::Test {
protected:
    void SetUp() override { standin::panel_host::get().reset(); }
    loaded_gauge g{"ZEL2_Compass"};
};

// Heading v stands under the window's middle at column 54 + (v + 8) x 1539 / 376.
TEST_F(compass_strip, every_ten_degree_mark_stands_at_its_column)
{
    const render::bitmap& strip = g.bitmap(0x100);
    const int row = strip.height - 3;
    for (int v = -20; v <= 380; v += 10) {
        const double expected = 54 + (v + 8) * 1539.0 / 376.0;
        // The light run of the mark nearest the expected column.
        double weight = 0, moment = 0;
        for (int x = int(expected) - 3; x <= int(expected) + 3; ++x) {
            if (x < 0 || x >= strip.width) {
                continue;
            }
            const double light = std::max(0.0, luminance(pixel(strip, x, row)) - 80);
            weight += light;
            moment += light * (x + 0.5);
        }
        ASSERT_GT(weight, 0) << "no mark for " << v << " degrees near column " << expected;
        EXPECT_NEAR(moment / weight, expected, 0.6) << v << " degrees";
    }
}

TEST_F(compass_strip, the_five_degree_marks_are_shorter)
{
    const render::bitmap& strip = g.bitmap(0x100);
    const int row = static_cast<int>(strip.height * 0.7);
    auto lit = [&](double column) {
        return luminance(pixel(strip, static_cast<int>(column), row)) > 128;
    };
    for (int v = 5; v <= 355; v += 10) {
        EXPECT_FALSE(lit(54 + (v + 8) * 1539.0 / 376.0)) << v << " degrees";
        EXPECT_TRUE(lit(54 + (v + 5 + 8) * 1539.0 / 376.0)) << v + 5 << " degrees";
    }
}

TEST_F(compass_strip, the_index_line_runs_from_column_50_at_the_top_to_46_at_the_bottom)
{
    const render::bitmap& window = g.bitmap(0x101);
    auto light_column = [&](int y) {
        double weight = 0, moment = 0;
        for (int x = 0; x < window.width; ++x) {
            const double light = luminance(pixel(window, x, y)) > 100 ? 1 : 0;
            weight += light;
            moment += light * x;
        }
        return weight > 0 ? moment / weight : -1;
    };
    EXPECT_NEAR(light_column(0), 50, 1.0);
    EXPECT_NEAR(light_column(window.height - 1), 46, 1.0);
}

}  // namespace
