// The G-meter needle: (v - 624) / 900 at full precision, unlimited, with no
// state between calls.
#include "test_support.h"

using namespace test_support;

namespace {

constexpr int32_t load_factor_token = 351;
constexpr size_t needle = 1;

class g_meter : public host_test {
protected:
    running_gauge running{module_file("ZEL2_G_Meter")};

    // Runs after each test, even one ended by a failed assertion, so the tests leave the gauge
    // running.
    ~g_meter() override { running.gauge.kill(); }

    double draw_with(double variable)
    {
        // The needle is computed from what the last update fetched. Without the update, this draw
        // would repeat the earlier value.
        host().set_variable(load_factor_token, variable);
        running.gauge.update();
        running.gauge.draw();
        return running.gauge.element(needle).values.at(0);
    }
};

struct g_case {
    double variable;
    double needle;
};

void PrintTo(const g_case& c, std::ostream* out)
{
    *out << "variable " << c.variable;
}

class g_meter_needle : public g_meter, public ::testing::WithParamInterface<g_case> {};

TEST_P(g_meter_needle, converts_at_full_precision_without_limits)
{
    // Compared without tolerance, on the first draw after loading: no earlier call is needed to
    // bring the value out.
    EXPECT_EQ(draw_with(GetParam().variable), GetParam().needle) << "variable " << GetParam().variable;
}

// For 4224 the needle is (4224 - 624) / 900 = 4. The table's ends, -4 and 8, belong to -2976 and
// 7824; -5676 gives -7 and 10824 about 11.33, so a clamp at either end would fail.
INSTANTIATE_TEST_SUITE_P(
    loads, g_meter_needle,
    ::testing::Values(g_case{624, 0}, g_case{4224, 4}, g_case{7824, 8}, g_case{-2976, -4}, g_case{1524, 1},
                      g_case{-276, -1}, g_case{10824, 11.333333333333334}, g_case{-5676, -7},
                      g_case{625, 1.0 / 900.0}, g_case{1e12, (1e12 - 624.0) / 900.0}));

TEST_F(g_meter, is_not_narrowed_to_32_bits)
{
    // 625 leaves 1 / 900, which has no finite binary form, so a trip through 32 bits must change
    // it. A whole result such as 4 would survive the trip and prove nothing.
    const double value = draw_with(625);
    EXPECT_NE(value, static_cast<double>(static_cast<float>(value)));
    EXPECT_EQ(value, 0.0011111111111111111);
}

TEST_F(g_meter, follows_the_variable_list_with_no_lag)
{
    EXPECT_EQ(draw_with(4224), 4.0);
    EXPECT_EQ(draw_with(7824), 8.0) << "each call is computed from the latest update";
    // The host's variable changes but the gauge has not fetched it, so the draw still gives 8 from
    // 7824. After the update below, 624 gives 0 at once.
    host().set_variable(load_factor_token, 624);
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(needle).values.at(0), 8.0) << "without an update the needle keeps its value";
    running.gauge.update();
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(needle).values.at(0), 0.0);
}

}  // namespace
