// The angle-of-attack needle: 30 minus the reading (32767 - v) / 650, both
// narrowed to 32 bits, handed over one call late and never limited.
#include "test_support.h"

#include <iterator>

using namespace test_support;

namespace {

constexpr int32_t aoa_token = 349;
constexpr size_t needle = 1;

class aoa : public host_test {
protected:
    running_gauge running{module_file("ZEL2_AOA")};

    ~aoa() override
    {
        // One test ends the gauge itself to start another in the same module. The flag keeps this
        // destructor from killing the same gauge a second time.
        if (!killed) {
            running.gauge.kill();
        }
    }

    void kill()
    {
        running.gauge.kill();
        killed = true;
    }

    bool killed = false;

    standin::gauge_instance& gauge() { return running.gauge; }

    double draw_with(double variable)
    {
        // The order matters: the update carries the new variable to the gauge, and the draw then
        // calls the needle callback. That call returns the older result and stores the new one, so
        // the value returned here belongs to the previous call.
        host().set_variable(aoa_token, variable);
        gauge().update();
        gauge().draw();
        return gauge().element(needle).values.at(0);
    }

    // The needle callback called as the host would, outside a draw.
    double call_needle_directly()
    {
        // Calling the callback has a side effect: it moves the lag on by one step, just as a draw
        // would.
        auto* element = reinterpret_cast<ELEMENT_NEEDLE*>(gauge().chain().at(needle));
        return element->callback(&element->header);
    }
};

struct aoa_case {
    double variable;
    // Held in 32 bits so that the literal rounds the way the gauge's result does. Widening it to
    // double for the comparison is exact.
    float needle;
};

void PrintTo(const aoa_case& c, std::ostream* out)
{
    *out << "variable " << c.variable;
}

class aoa_needle : public aoa, public ::testing::WithParamInterface<aoa_case> {};

TEST_P(aoa_needle, shows_the_reading_computed_one_call_before)
{
    const aoa_case& c = GetParam();
    EXPECT_EQ(draw_with(c.variable), 0.0) << "the first call after the reset hands over 0";
    // Repeating the same variable brings out the result computed by the call above. The first call
    // could show just the reset value.
    const double value = draw_with(c.variable);
    EXPECT_EQ(value, static_cast<double>(c.needle)) << "variable " << c.variable;
    EXPECT_EQ(value, static_cast<double>(static_cast<float>(value))) << "always a 32-bit float";
}

// For 26267 the reading is (32767 - 26267) / 650 = 10 and the needle 30 - 10 = 20. For 40000 the
// reading is -7233 / 650, about -11.13, which puts the needle at about 41.13, beyond the table's
// last value of 30.
INSTANTIATE_TEST_SUITE_P(
    readings, aoa_needle,
    ::testing::Values(aoa_case{32767, 30.0f},  // reading 0: the printed 0, lower left
                      aoa_case{26267, 20.0f},  // reading 10: lower right
                      aoa_case{13267, 0.0f},   // reading 30: upper left
                      aoa_case{22017, 13.4615383f},  // reading 16.5384617: by the index block
                      // Off the scale either way: not limited.
                      aoa_case{40000, 41.1276932f}, aoa_case{0, -20.4107704f}, aoa_case{1e6, 1518.05078f},
                      aoa_case{-1e6, -1558.87231f}));

TEST_F(aoa, narrowing_both_words_differs_from_the_64_bit_result)
{
    draw_with(22017);
    const double value = draw_with(22017);
    // The reading 10750 / 650 has no finite binary form, so narrowing it and then the difference
    // leaves a visible gap. A case such as 26267, whose reading is exactly 10, could not tell the
    // two apart.
    EXPECT_NE(value, 30.0 - (32767.0 - 22017.0) / 650.0);
    EXPECT_EQ(value, static_cast<double>(13.4615383f));
}

TEST_F(aoa, each_call_returns_what_the_call_before_computed)
{
    const double sequence[] = {32767, 26267, 13267, 40000, 26267};
    const float computed[] = {30.0f, 20.0f, 0.0f, 41.1276932f, 20.0f};
    // Trails the computed values by one step: the calls must return 0, 30, 20, 0 and about 41.13.
    // It is moved on after the check, and the last computed value is never compared.
    double expected = 0.0;
    for (size_t i = 0; i < std::size(sequence); ++i) {
        EXPECT_EQ(draw_with(sequence[i]), expected) << "call " << i;
        expected = computed[i];
    }
}

TEST_F(aoa, lag_is_counted_in_calls_not_in_updates)
{
    // Leaves 20 waiting in the gauge. Were the lag counted in updates, the two that follow would
    // have flushed it and the next draw would show 30.
    draw_with(26267);
    host().set_variable(aoa_token, 32767);
    gauge().update();
    gauge().update();
    gauge().draw();
    EXPECT_EQ(gauge().element(needle).values.at(0), 20.0) << "one call behind, however many updates came between";
    gauge().draw();
    EXPECT_EQ(gauge().element(needle).values.at(0), 30.0) << "a second draw with no update catches up";
}

TEST_F(aoa, first_draw_resets_what_calls_before_it_left)
{
    // Without this update the direct calls would have no 26267 to compute from. The first returns
    // 0 and stores 20, the second returns that 20, and 20 is waiting again when the first draw
    // clears it.
    host().set_variable(aoa_token, 26267);
    gauge().update();
    EXPECT_EQ(call_needle_directly(), 0.0);
    EXPECT_EQ(call_needle_directly(), 20.0) << "the words hold a value before the first draw";
    gauge().draw();
    EXPECT_EQ(gauge().element(needle).values.at(0), 0.0) << "the first draw set the needle word back to 0";
    gauge().draw();
    EXPECT_EQ(gauge().element(needle).values.at(0), 20.0) << "later draws reset nothing";
}

TEST_F(aoa, a_gauge_created_again_in_the_same_module_keeps_its_lag_value)
{
    draw_with(26267);
    // Shows 20 and leaves the result for 40000 waiting, which is the value looked for after the
    // restart.
    draw_with(40000);
    kill();
    // Built on the module that is already loaded, so the module's own data lives on. A freshly
    // loaded module would start with 0 on its first draw. Install and initialize come before the
    // first update, as for a new gauge.
    standin::gauge_instance again(running.module);
    again.install();
    again.initialize();
    host().set_variable(aoa_token, 32767);
    again.update();
    again.draw();
    EXPECT_EQ(again.element(needle).values.at(0), static_cast<double>(41.1276932f))
        << "computed from 40000 in the previous life, and no second reset";
    again.draw();
    EXPECT_EQ(again.element(needle).values.at(0), 30.0);
    again.kill();
}

}  // namespace
