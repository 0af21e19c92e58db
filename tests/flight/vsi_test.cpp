// The vertical speed needle: scaled by 0.7874, narrowed to 32 bits, then held
// to the ends of its table.
#include "test_support.h"

#include <cmath>

using namespace test_support;

namespace {

// The needle is held as a float, so each expected literal is already rounded to 32 bits before the
// comparison widens it again.
struct vsi_case {
    double vertical_speed;
    float needle;
};

class vsi_needle : public host_test, public ::testing::WithParamInterface<vsi_case> {};

TEST_P(vsi_needle, scales_narrows_and_limits)
{
    running_gauge running(module_file("ZEL2_VSI"));
    host().set_variable(65, GetParam().vertical_speed);
    running.gauge.update();
    running.gauge.draw();
    running.gauge.draw();
    // The value is read after the second draw, so it is the one a repeated draw leaves.
    const double value = running.gauge.element(1).values.at(0);
    EXPECT_EQ(value, static_cast<double>(GetParam().needle)) << "speed " << GetParam().vertical_speed;
    EXPECT_EQ(value, static_cast<double>(static_cast<float>(value))) << "always a 32-bit float";
    running.gauge.kill();
}

// 5000 * 0.7874 gives 3937 and passes through. 7620.016 gives about 6000.0006 and is held at 6000.
// The product for 1e308 is too large for a float, so these two rows show that the limits also hold
// once narrowing has overflowed.
INSTANTIATE_TEST_SUITE_P(cases, vsi_needle,
                         ::testing::Values(vsi_case{0, 0.0f}, vsi_case{5000, 3937.0f}, vsi_case{7620, 5999.988f},
                                           vsi_case{10000, 6000.0f}, vsi_case{-10000, -6000.0f},
                                           vsi_case{-7620, -5999.988f}, vsi_case{7620.016, 6000.0f},
                                           vsi_case{1e308, 6000.0f}, vsi_case{-1e308, -6000.0f}));

TEST_F(host_test, vsi_narrowing_at_7620_differs_from_the_64_bit_product)
{
    running_gauge running(module_file("ZEL2_VSI"));
    host().set_variable(65, 7620);
    running.gauge.update();
    running.gauge.draw();
    const double value = running.gauge.element(1).values.at(0);
    // Neighbouring floats near 6000 lie about 0.0005 apart, so narrowing moves the product to a
    // value that the 64-bit product does not equal.
    EXPECT_NE(value, 7620 * 0.7874);
    EXPECT_FLOAT_EQ(static_cast<float>(value), 5999.988f);
    running.gauge.kill();
}

TEST_F(host_test, vsi_needle_has_no_source_of_its_own_and_follows_the_variable_list)
{
    running_gauge running(module_file("ZEL2_VSI"));
    host().set_variable(65, 1000);
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(1).values.at(0), 0.0) << "no update yet, so variable 65 still reads 0";
    running.gauge.update();
    running.gauge.draw();
    // The update brings variable 65 to 1000, and 1000 * 0.7874 narrows to 787.4f.
    EXPECT_EQ(running.gauge.element(1).values.at(0), static_cast<double>(787.4f));
    running.gauge.kill();
}

}  // namespace
