// The compass passes the heading through unchanged; the strip's range of -8
// to 368 puts each heading's mark under the window's middle.
#include "test_support.h"

#include "gauge_geometry.h"

#include <cmath>
#include <limits>

using namespace test_support;

namespace {

// Checks the compass gauge in two stages: the value its callback hands to the host, and the place
// on the strip that this value brings under the window. The first stage sets the heading variable,
// draws and reads the element's two values. The second takes the range from the gauge's own strip
// record and feeds it to the render helper with the strip and window widths given here.
constexpr int32_t compass_heading_token = 83;
constexpr size_t heading_strip = 1;
constexpr int32_t strip_width = 1647;
constexpr int32_t window_width = 108;

class compass_gauge : public host_test {
protected:
    void TearDown() override { compass.gauge.kill(); }

    // The cast relies on chain position 1 holding a moving image record; another kind there would
    // be read with the wrong layout.
    const ELEMENT_MOVING_IMAGE& strip() const
    {
        return *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(compass.gauge.chain().at(heading_strip));
    }

    // The test framework builds a new fixture for every test, so each one starts with a gauge that
    // has not been drawn.
    running_gauge compass{module_file("ZEL2_Compass")};
};

class compass_pass_through : public compass_gauge, public ::testing::WithParamInterface<double> {};

TEST_P(compass_pass_through, strip_takes_the_heading_unchanged_and_never_moves_vertically)
{
    const double heading = GetParam();
    host().set_variable(compass_heading_token, heading);
    compass.gauge.draw();
    const auto& values = compass.gauge.element(heading_strip).values;
    ASSERT_EQ(values.size(), 2u);
    // NaN compares unequal to itself, so an equality check would fail even when the value came
    // through correctly.
    if (std::isnan(heading)) {
        EXPECT_TRUE(std::isnan(values[0]));
    } else {
        EXPECT_EQ(values[0], heading) << "not narrowed, not limited";
    }
    EXPECT_EQ(values[1], 0.0);
}

// -20 and 400 lie outside the strip's range and would show a limit; 123.456789012345 has more
// digits than a 32-bit float keeps and would show narrowing.
INSTANTIATE_TEST_SUITE_P(headings, compass_pass_through,
                         ::testing::Values(0.0, 90.0, 359.999999999, 360.0, -8.0, 368.0, -20.0, 400.0, 123.456789012345,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           -std::numeric_limits<double>::infinity()));

TEST_F(compass_gauge, update_refreshes_nothing_and_the_draw_needs_no_update)
{
    host().set_variable(compass_heading_token, 45.0);
    const int lookups_before = host().calls().lookups;
    compass.gauge.update();
    EXPECT_EQ(host().calls().lookups, lookups_before) << "the variable list is empty";
    compass.gauge.draw();
    EXPECT_EQ(compass.gauge.element(heading_strip).values.at(0), 45.0);
}

struct strip_column {
    double heading;
    double column;  // strip column under the middle of the window
};

class compass_strip_column : public compass_gauge, public ::testing::WithParamInterface<strip_column> {};

TEST_P(compass_strip_column, heading_mark_stands_under_the_window_middle)
{
    const ELEMENT_MOVING_IMAGE& s = strip();
    // The strip can travel 1647 - 108 = 1539 columns over 376 degrees. Heading 90 is 98 degrees
    // from the left end: 98 / 376 * 1539 = 401.1, and half the window, 54, gives column 455.1.
    const double offset = render::strip_offset(GetParam().heading, s.min_x, s.max_x, strip_width, window_width);
    EXPECT_NEAR(offset + window_width / 2.0, GetParam().column, 0.5) << "heading " << GetParam().heading;
    // Here the minimum equals the maximum, so scaling by the range would divide zero by zero; the
    // helper has to return 0 instead.
    EXPECT_EQ(render::strip_offset(0.0, s.min_y, s.max_y, 70, 74), 0.0) << "no vertical travel";
}

INSTANTIATE_TEST_SUITE_P(marks, compass_strip_column,
                         ::testing::Values(strip_column{-8, 54}, strip_column{0, 86.7}, strip_column{90, 455.1},
                                           strip_column{360, 1560.3}, strip_column{368, 1593}));

}  // namespace
