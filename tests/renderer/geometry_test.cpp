// Where the host puts each moving element for a value: needle directions
// from calibration tables, strip offsets, sprite placement, icon frames.
#include "gauge_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One dial table. position is the pixel the needle turns about, and each point ties a pixel on the
// dial to a value, so a point's angle is its direction from position.
struct calibration {
    const char* name;
    PIXPOINT position;
    std::vector<NONLINEARITY> points;
};

NONLINEARITY point(int32_t x, int32_t y, double value)
{
    return NONLINEARITY{{x, y}, value, 0};
}

// Tables as the instruments carry them.
const calibration altimeter{"altimeter", {137, 124}, {point(137, 20, 0), point(137, 223, 500)}};
// Each segment spans 10800 and a quarter turn: (140, 44) lies straight above the pivot at -90
// degrees and (47, 140) straight left at 180. No point closes the circle, so values above 32400
// depend on the last segment being carried on.
const calibration clock_hour{"clock hour hand",
                             {140, 140},
                             {point(140, 44, 0), point(235, 140, 10800), point(140, 236, 21600), point(47, 140, 32400)}};
// Both points share the pivot's row, one right at 0 degrees and one left at 180. The pixels alone
// leave the sense of the turn open, so this table pins it as clockwise.
const calibration card{"compass card", {158, 166}, {point(264, 166, 0), point(55, 166, 180)}};
// Uneven steps, 2000 at both ends and 1000 between, over unequal angles. The directions also cross
// the 180 degree seam between -1000 and 0, at about 146 and -177 degrees.
const calibration vsi{"vertical speed",
                      {128, 120},
                      {point(181, 169, -6000), point(157, 184, -4000), point(132, 191, -3000), point(101, 185, -2000),
                       point(70, 159, -1000), point(56, 116, 0), point(55, 52, 1000), point(100, 49, 2000),
                       point(132, 46, 3000), point(157, 54, 4000), point(182, 71, 6000)}};

double rotation(const calibration& table, double value)
{
    return render::needle_rotation_degrees(table.points.data(), static_cast<int32_t>(table.points.size()), table.position,
                                           value);
}

// Expected angle worked out from the pixels alone, apart from the renderer. Pixel y grows
// downwards, so atan2 grows clockwise here: the altimeter's first point is (0, -104) from the
// pivot and gives -90. Results stay within -180 to 180, so compare them through same_direction.
double direction_to(const calibration& table, size_t index)
{
    const PIXPOINT to = table.points[index].pixel;
    return std::atan2(to.y - table.position.y, to.x - table.position.x) * 180.0 / std::numbers::pi;
}

// The same direction on the dial, whole turns apart.
::testing::AssertionResult same_direction(double a, double b)
{
    // remainder picks the nearest whole turn, so 270 and -90 differ by 0 and a hair under 360
    // becomes a hair below 0 instead of a large difference. A NaN angle fails, since its
    // comparison below is false.
    const double difference = std::remainder(a - b, 360.0);
    if (std::fabs(difference) < 1e-6) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << difference << " degrees";
}

struct rotation_case {
    // Points at one of the tables above, which live as long as the program.
    const calibration* table;
    double value;
    double degrees;  // clockwise from +x, not reduced to a turn
    const char* why;
};

class needle_rotation : public ::testing::TestWithParam<rotation_case> {};

// Angles are compared as they are, not modulo a turn: 1000 on the altimeter must give 270, and -90
// would fail although the needle would look the same.
TEST_P(needle_rotation, turns_clockwise_by_the_table_and_on_past_its_ends)
{
    const rotation_case& c = GetParam();
    EXPECT_NEAR(rotation(*c.table, c.value), c.degrees, 1e-9) << c.table->name << " at " << c.value << ": " << c.why;
}

// The altimeter turns 180 degrees per 500, so 12345 adds 4444.2 degrees to -90 and gives 4354.2.
// On the clock, 16200 is half way from 10800 at 0 degrees to 21600 at 90, hence 45; past 32400 the
// last quarter's rate of 90 per 10800 goes on.
INSTANTIATE_TEST_SUITE_P(
    calibration_tables, needle_rotation,
    ::testing::Values(
        rotation_case{&altimeter, 0, -90, "the first point, straight up"},
        rotation_case{&altimeter, 250, 0, "half way round the half turn: clockwise through 3 o'clock"},
        rotation_case{&altimeter, 500, 90, "the last point, straight down"},
        rotation_case{&altimeter, 1000, 270, "past the last point at its rate: up again after a whole turn"},
        rotation_case{&altimeter, 12345, -90 + 12345 * 180.0 / 500, "twelve whole turns and 0.345 of one"},
        rotation_case{&altimeter, -250, -180, "below the first point: backwards at the first segment's rate"},
        rotation_case{&clock_hour, 0, -90, "12 o'clock"},
        rotation_case{&clock_hour, 10800, 0, "3 o'clock"},
        rotation_case{&clock_hour, 16200, 45, "between 3 and 6 o'clock, in proportion"},
        rotation_case{&clock_hour, 32400, 180, "9 o'clock, the last point"},
        rotation_case{&clock_hour, 43199, 180 + 90 * 10799.0 / 10800, "one second short of 12, past the last point"},
        rotation_case{&clock_hour, 43200, 270, "12 o'clock after a whole turn"},
        rotation_case{&card, 90, 90, "two opposite points make half a turn clockwise"},
        rotation_case{&card, 361, 361, "one degree past a whole turn"},
        rotation_case{&card, -30, -30, "below the first point"}));

TEST(needle_rotation_table, stands_on_each_calibration_point_and_between_two_in_proportion)
{
    // The rotation may run on through the seam where direction_to jumps back by a turn, so only
    // the direction is compared.
    for (size_t i = 0; i < vsi.points.size(); ++i) {
        EXPECT_TRUE(same_direction(rotation(vsi, vsi.points[i].value), direction_to(vsi, i))) << "point " << i;
    }
    // Half way in value between 0 (9 o'clock) and 1000 is half way in angle.
    const double from = direction_to(vsi, 5), to = direction_to(vsi, 6);
    // The directions are about -176.8 and -137.0, so the needle should have turned some 19.9
    // degrees on from the first. remainder takes the short way round, which also holds for a pair
    // lying across the seam.
    EXPECT_TRUE(same_direction(rotation(vsi, 500), from + std::remainder(to - from, 360.0) / 2));
    // Rising values never turn the needle back.
    double previous = rotation(vsi, -7000);
    // Starts and ends 1000 outside the table, so both extrapolated ends are covered as well as
    // each segment. The comparison is strict: a flat stretch fails, and so does an angle reduced
    // to one turn, which would drop by 360 somewhere.
    for (double value = -6990; value <= 7000; value += 10) {
        const double now = rotation(vsi, value);
        EXPECT_GT(now, previous) << "at " << value;
        previous = now;
    }
}

TEST(needle_rotation_table, a_value_that_is_not_a_number_stands_on_the_first_point)
{
    // Infinity counts as not a number too. It must not be held at the last point either, which on
    // this table would be 180 degrees instead of -90.
    for (double value : {nan_value, infinity, -infinity}) {
        EXPECT_TRUE(same_direction(rotation(clock_hour, value), -90)) << value;
    }
}

// strip and window are lengths in pixels along the direction of movement. The full travel is strip
// - window, 1539 for the compass, and offset is the part of it that lies before the window.
struct strip_case {
    double value;
    double minimum, maximum;
    int32_t strip, window;
    double offset;
    const char* why;
};

class strip_offsets : public ::testing::TestWithParam<strip_case> {};

TEST_P(strip_offsets, move_in_proportion_with_the_minimum_at_the_top_or_left_edge)
{
    const strip_case& c = GetParam();
    EXPECT_NEAR(render::strip_offset(c.value, c.minimum, c.maximum, c.strip, c.window), c.offset, 1e-9) << c.why;
}

// The compass strip, 1647 wide behind a 108-wide window over -8 to 368: the
// heading v stands under the window's middle at column 54 + (v + 8) * 1539 / 376.
constexpr double compass_column(double heading)
{
    return 54 + (heading + 8) * 1539 / 376;
}

// The travel is shared out over the range: heading 0 is 8 of 376 above the minimum, so 8 * 1539 /
// 376 = 32.74 pixels. Digit 3 on the drum gives 75.08, just past the top of cell 3 at 3 * 25.
// Equal range ends must give 0, not a division by zero.
INSTANTIATE_TEST_SUITE_P(
    ranges, strip_offsets,
    ::testing::Values(strip_case{-8, -8, 368, 1647, 108, 0, "compass minimum: the strip's first 108 columns"},
                      strip_case{368, -8, 368, 1647, 108, 1539, "compass maximum: its last 108 columns"},
                      strip_case{0, -8, 368, 1647, 108, compass_column(0) - 54, "north under the index"},
                      strip_case{90, -8, 368, 1647, 108, compass_column(90) - 54, "east under the index"},
                      strip_case{360, -8, 368, 1647, 108, compass_column(360) - 54, "the second north"},
                      strip_case{400, -8, 368, 1647, 108, 1539, "above the range: held at the maximum"},
                      strip_case{-100, -8, 368, 1647, 108, 0, "below the range: held at the minimum"},
                      strip_case{nan_value, -8, 368, 1647, 108, 0, "not a number: the minimum"},
                      strip_case{9.99, 0, 9.99, 275, 25, 250, "digit drum maximum: the bottom cell"},
                      strip_case{3, 0, 9.99, 275, 25, 3 * 250 / 9.99, "digit 3 brings cell 3 into the window"},
                      strip_case{1053, 0, 1053, 291, 37, 254, "hundreds drum maximum"},
                      strip_case{0, 0, 0, 70, 74, 0, "a strip shorter than its window, range 0 to 0"},
                      strip_case{5, 0, 0, 1647, 108, 0, "equal range ends do not move"}));

TEST(strip_offset_rule, compass_heading_stands_under_the_middle_column)
{
    // Adding 54, half the window, turns the offset of the window's edge into the column under its
    // middle. Steps of 0.5 are exact in a double, so the loop does reach 368.
    for (double heading = -8; heading <= 368; heading += 0.5) {
        EXPECT_NEAR(54 + render::strip_offset(heading, -8, 368, 1647, 108), compass_column(heading), 1e-9) << heading;
    }
}

// The heading and course indicator's deviation bar and course pointer.
ELEMENT_SPRITE deviation_bar()
{
    ELEMENT_SPRITE sprite{};
    sprite.header.kind = ELEMENT_TYPE_SPRITE;
    sprite.header.bitmap_id = 0x100;
    // Where the texture's centre rests when nothing moves it; the placement tests measure shifts
    // from here.
    sprite.header.pivot = {157, 165};
    // This is -60 / 127: a deflection of 127 moves the bar 60 pixels, and the minus sign sends a
    // positive one to the left at course 0.
    sprite.scale_x = -0.47244094488189;
    sprite.scale_y = 0.0;
    // Paired with a clockwise result: a course angle of 90 must still come out as 90 degrees
    // clockwise, in step with the course pointer.
    sprite.scale_rotation = -1.0;
    sprite.texture_scale_x = 1.0f;
    sprite.texture_scale_y = 1.0f;
    return sprite;
}

// Right of the pivot at 0 and left of it at 180, so its rotation in degrees equals the value.
const calibration course_pointer{"course pointer", {158, 166}, {point(234, 166, 0), point(85, 166, 180)}};

struct sprite_case {
    double course_angle;  // the rotation value, the same word as the course pointer's
    double deflection;    // token 40: 127 units make 60 pixels
};

class sprite_placement : public ::testing::TestWithParam<sprite_case> {};

TEST_P(sprite_placement, deviation_bar_stays_parallel_to_the_course_pointer_and_deflects_across_it)
{
    const sprite_case& c = GetParam();
    const ELEMENT_SPRITE sprite = deviation_bar();
    const render::sprite_placement placed = render::place_sprite(sprite, c.deflection, 0.0, c.course_angle);

    // Both bitmaps are drawn upright (the pointer's arrow and the bar along
    // the texture's vertical), so equal turns keep them parallel.
    EXPECT_TRUE(same_direction(placed.rotation_clockwise, rotation(course_pointer, c.course_angle)));

    const double radians = c.course_angle * std::numbers::pi / 180;
    // Course 0 gives (0, -1), up the screen, and course 90 gives (1, 0), to the right.
    const double along_x = std::sin(radians), along_y = -std::cos(radians);  // the pointer's axis, towards the arrow
    const double shift_x = placed.centre.x - 157, shift_y = placed.centre.y - 165;
    EXPECT_NEAR(shift_x * along_x + shift_y * along_y, 0.0, 1e-9) << "no movement along the pointer";
    EXPECT_NEAR(std::hypot(shift_x, shift_y), std::fabs(c.deflection) * 60 / 127, 1e-9) << "60 pixels per 127 units";
    // Across the axis: the bar's left (seen with the arrow up) for a positive deflection.
    const double to_the_left = -(shift_x * -along_y + shift_y * along_x);
    // hypot above loses the sign, so this check fixes the side. At course 0 a deflection of 127
    // shifts the bar by (-60, 0), which is 60 to the left.
    EXPECT_NEAR(to_the_left, c.deflection * 60 / 127, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(courses, sprite_placement,
                         ::testing::Values(sprite_case{0, 0}, sprite_case{0, 127}, sprite_case{0, -127},
                                           sprite_case{45, 60}, sprite_case{90, -30}, sprite_case{200, 127},
                                           sprite_case{359.5, -64}, sprite_case{380, 10}));

TEST(sprite_placement_values, values_that_are_not_numbers_leave_the_texture_on_its_centre_unturned)
{
    const ELEMENT_SPRITE sprite = deviation_bar();
    // Each input needs its own check: even with scale_y at 0 an infinite second value would not
    // vanish, because infinity times 0 is NaN.
    const render::sprite_placement placed = render::place_sprite(sprite, nan_value, infinity, nan_value);
    EXPECT_EQ(placed.centre.x, 157);
    EXPECT_EQ(placed.centre.y, 165);
    EXPECT_EQ(placed.rotation_clockwise, 0);
}

struct frame_case {
    double value;
    int32_t count;
    // -1 stands for no frame at all.
    int32_t frame;
};

class icon_frames : public ::testing::TestWithParam<frame_case> {};

TEST_P(icon_frames, pick_a_frame_only_within_the_frames)
{
    EXPECT_EQ(render::icon_frame(GetParam().value, GetParam().count), GetParam().frame) << GetParam().value;
}

// Fractions are cut off, so 1.75 picks frame 1, but -0.25 must be refused before cutting makes it
// 0. 4294967295 lies outside int32_t, where the conversion is undefined, so the range has to be
// checked on the double. With a count of 0 even value 0 has no frame.
INSTANTIATE_TEST_SUITE_P(values, icon_frames,
                         ::testing::Values(frame_case{0, 2, 0}, frame_case{1, 2, 1}, frame_case{2, 3, 2},
                                           frame_case{1.75, 2, 1}, frame_case{-0.0, 2, 0}, frame_case{2, 2, -1},
                                           frame_case{-1, 3, -1}, frame_case{-0.25, 2, -1},
                                           frame_case{4294967295.0, 2, -1}, frame_case{nan_value, 2, -1},
                                           frame_case{infinity, 2, -1}, frame_case{-infinity, 2, -1},
                                           frame_case{0, 0, -1}));

TEST(text_placement, texts_sit_left_in_their_box_with_the_capitals_centred)
{
    ELEMENT_STRING course{};
    course.header.position = {227, 41};
    course.box_width = 78;
    course.box_height = 28;
    const render::text_placement placed = render::place_text(course);
    EXPECT_EQ(placed.left, 227);
    EXPECT_NEAR(placed.em_pixels, 21, 1e-9);
    // y grows downwards, so the capitals' top is the baseline less their height. Its mean with the
    // baseline must be row 55, half the 28 pixel box below 41.
    const double capital_top = placed.baseline - render::font_capital_height * placed.em_pixels;
    EXPECT_NEAR((capital_top + placed.baseline) / 2, 41 + 14, 1e-9) << "centred in the box";
}

}  // namespace
