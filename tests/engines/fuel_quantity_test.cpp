// The fuel quantity dial: two needles on one pivot, each 15.6 times its own
// tank's variable, in 64-bit arithmetic and without limits.
#include "declared_elements.h"
#include "test_support.h"

#include <cmath>

using namespace test_support;

namespace {

// Positions in the module's element chain, counted from the static image at 0, so they follow the
// declaration order checked below. If an element were inserted ahead of a needle, these two would
// have to move with it.
constexpr size_t left_needle = 1;
constexpr size_t right_needle = 2;
// The numbering runs against the order of the needles: the left one reads 304, the right one 303.
// Swapping them would still give plausible needle values, which is why the tests below drive one
// tank at a time.
constexpr int32_t left_tank = 304;
constexpr int32_t right_tank = 303;

TEST_F(host_test, fuel_declares_both_needles_on_one_pivot_with_their_own_tables)
{
    standin::gauge_module module(module_file("ZEL3_Fuel_L_R"));
    // The two needle rows look alike but are not copies. Beside the token they differ in draw
    // flags and in two table points: x is 58 against 59 at value 1000, and 143 against 145 at
    // 2000.
    expect_declared_chain(standin::element_chain(module.header()),
                          {
                              {ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {0, 0}, {0, 0}, DRAW_FLAGS_FILTERED},
                              {ELEMENT_TYPE_NEEDLE, 0x1500, {92, 92}, {16, 17}, DRAW_FLAGS_FILTERED, left_tank,
                               {{64, 141, 0}, {58, 37, 1000}, {143, 90, 2000}}},
                              {ELEMENT_TYPE_NEEDLE, 0x1600, {92, 92}, {16, 17}, DRAW_FLAGS_PLAIN, right_tank,
                               {{64, 141, 0}, {59, 37, 1000}, {145, 90, 2000}}},
                          });
}

struct fuel_case {
    double source;
    double needle;     // the needle value the dial is read at
    // Zero suits products that come out as the written number, such as 100 giving 1560. A small
    // bound is for sources or results that binary fractions cannot hold, such as 0.1 giving 1.56.
    double tolerance;  // 0: exactly
};

void PrintTo(const fuel_case& c, std::ostream* out)
{
    *out << "source " << c.source;
}

class fuel_needles : public host_test, public ::testing::WithParamInterface<fuel_case> {};

void expect_needle(double value, const fuel_case& expected)
{
    if (expected.tolerance == 0) {
        EXPECT_EQ(value, expected.needle);
    } else {
        EXPECT_NEAR(value, expected.needle, expected.tolerance);
    }
    // This check stays exact even when the case carries a tolerance. A source narrowed to 32 bits
    // would turn 0.1 into about 0.1000000015 and miss the product by far more than rounding in 64
    // bits does.
    EXPECT_EQ(value, expected.source * 15.6) << "one 64-bit product, nothing narrowed (0.1 shows it)";
}

// Each tank alone, so that a needle reading the other tank's token shows.
TEST_P(fuel_needles, left_needle_is_15_6_times_tank_304)
{
    running_gauge running(module_file("ZEL3_Fuel_L_R"));
    host().set_variable(left_tank, GetParam().source);
    // No update comes first, so the variable has to reach the needle through the draw alone.
    running.gauge.draw();
    expect_needle(running.gauge.element(left_needle).values.at(0), GetParam());
    // The undriven needle must stay at 0. The case with source 0 cannot reveal swapped tokens,
    // since both needles then read 0; the other cases can.
    EXPECT_EQ(running.gauge.element(right_needle).values.at(0), 0.0);
    running.gauge.kill();
}

TEST_P(fuel_needles, right_needle_is_15_6_times_tank_303)
{
    running_gauge running(module_file("ZEL3_Fuel_L_R"));
    host().set_variable(right_tank, GetParam().source);
    running.gauge.draw();
    expect_needle(running.gauge.element(right_needle).values.at(0), GetParam());
    EXPECT_EQ(running.gauge.element(left_needle).values.at(0), 0.0);
    running.gauge.kill();
}

// 1000 / 15.6 and 2000 / 15.6 land on the second and third table values. 500 gives 7800, far above
// the last table value of 2000, and -10 gives -156, below the first, so a clamp at either end
// would fail here. 1e300 would become infinite in 32 bits.
INSTANTIATE_TEST_SUITE_P(cases, fuel_needles,
                         ::testing::Values(fuel_case{0, 0, 0}, fuel_case{100, 1560, 0},
                                           fuel_case{1000 / 15.6, 1000, 1e-9}, fuel_case{2000 / 15.6, 2000, 1e-9},
                                           fuel_case{0.1, 1.56, 1e-12}, fuel_case{-10, -156, 0},
                                           fuel_case{-0.5, -7.8, 1e-12}, fuel_case{500, 7800, 0},
                                           fuel_case{1e300, 1.56e301, 1e287}));

TEST_F(host_test, fuel_shows_its_tooltip_and_hand_everywhere_and_ignores_clicks)
{
    running_gauge running(module_file("ZEL3_Fuel_L_R"));
    host().set_variable(left_tank, 50);
    running.gauge.draw();
    for (PIXPOINT point : {PIXPOINT{0, 0}, PIXPOINT{92, 92}, PIXPOINT{178, 177}}) {
        const standin::mouse_hit hit = running.gauge.hit_test(point.x, point.y);
        EXPECT_EQ(hit.tooltip, "Fuel Quantity left/right");
        EXPECT_EQ(hit.cursor, CURSOR_HAND);
        const standin::click_result click = running.gauge.click(point.x, point.y);
        EXPECT_TRUE(click.key_events.empty());
        EXPECT_EQ(click.handler_result, 0);
    }
    // Drawing again after the clicks shows that they left the tank variable alone: 50 * 15.6 is
    // still 780.
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(left_needle).values.at(0), 780.0);
    running.gauge.kill();
}

}  // namespace
