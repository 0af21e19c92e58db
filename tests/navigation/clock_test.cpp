// The clock: two whole-second words folded from the host's time at every
// update, the hour word's single subtraction of twelve hours, the pass-through
// second hand, and a defined result for any host value.
#include "test_support.h"

#include "gauge_geometry.h"

#include <cmath>
#include <limits>
#include <ostream>

using namespace test_support;

namespace {

constexpr int32_t hour_token = 3;
constexpr int32_t minute_token = 4;
constexpr int32_t second_token = 5;

constexpr size_t hour_hand = 1;
constexpr size_t minute_hand = 2;
constexpr size_t second_hand = 3;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double int32_min = std::numeric_limits<int32_t>::min();

struct time_of_day {
    double hour;
    double minute;
    double second;
};

class clock_gauge : public host_test {
protected:
    void TearDown() override { clock.gauge.kill(); }

    void set_time(const time_of_day& time)
    {
        host().set_variable(hour_token, time.hour);
        host().set_variable(minute_token, time.minute);
        host().set_variable(second_token, time.second);
    }

    // Past the first draw's reset, then one update with this time.
    void show(const time_of_day& time)
    {
        clock.gauge.draw();
        set_time(time);
        clock.gauge.update();
        clock.gauge.draw();
    }

    double hand(size_t element) const { return clock.gauge.element(element).values.at(0); }

    running_gauge clock{module_file("ZEL2_Clock")};
};

struct clock_case {
    time_of_day time;
    double hour;
    double minute;
    double second;
};

void PrintTo(const clock_case& c, std::ostream* out)
{
    *out << c.time.hour << ":" << c.time.minute << ":" << c.time.second;
}

class clock_hands : public clock_gauge, public ::testing::WithParamInterface<clock_case> {};

TEST_P(clock_hands, fold_the_time_into_whole_seconds)
{
    const clock_case& c = GetParam();
    show(c.time);
    EXPECT_EQ(hand(hour_hand), c.hour);
    EXPECT_EQ(hand(minute_hand), c.minute);
    if (std::isnan(c.second)) {
        EXPECT_TRUE(std::isnan(hand(second_hand)));
    } else {
        EXPECT_EQ(hand(second_hand), c.second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    times, clock_hands,
    ::testing::Values(
        clock_case{{0, 0, 0}, 0, 0, 0},
        clock_case{{11, 59, 59}, 43199, 3599, 59},
        clock_case{{12, 0, 0}, 0, 0, 0},
        clock_case{{23, 59, 59}, 43199, 3599, 59},
        clock_case{{13, 45, 30}, 6330, 2730, 30},
        // The fraction of the second is dropped, the second hand keeps it.
        clock_case{{0, 45, 30.9}, 2730, 2730, 30.9},
        clock_case{{0, 59, 59}, 3599, 3599, 59},
        clock_case{{0, 0.5, 0}, 30, 30, 0},
        // Toward zero, not downwards; and the hour adds the truncated minute
        // word, not the raw seconds (3600 - 0.5 would truncate to 3599).
        clock_case{{0, 0, -30.5}, -30, -30, -30.5},
        clock_case{{1, 0, -0.5}, 3600, 0, -0.5},
        // No lower bound on the hour word.
        clock_case{{-1, 0, 0}, -3600, 0, 0},
        // One subtraction, not a remainder: 25:00 gives 90000 - 43200.
        clock_case{{25, 0, 0}, 46800, 0, 0}));

// Values no clock shows, each with the one defined result of a truncation
// that does not fit: INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    hostile_values, clock_hands,
    ::testing::Values(
        clock_case{{nan, 0, 0}, int32_min, 0, 0},
        clock_case{{0, nan, 0}, int32_min, int32_min, 0},
        clock_case{{0, 0, nan}, int32_min, int32_min, nan},
        clock_case{{infinity, 0, 0}, int32_min, 0, 0},
        clock_case{{-infinity, 0, 0}, int32_min, 0, 0},
        clock_case{{0, 0, infinity}, int32_min, int32_min, infinity},
        clock_case{{0, -infinity, 0}, int32_min, int32_min, 0},
        clock_case{{1e10, 0, 0}, int32_min, 0, 0},
        clock_case{{-1e10, 0, 0}, int32_min, 0, 0},
        clock_case{{0, 1e300, 0}, int32_min, int32_min, 0},
        // The largest minute word that fits, then its hour word one above it.
        clock_case{{0, 0, 2147483647.9}, 2147483647.0 - 43200, 2147483647, 2147483647.9},
        clock_case{{1, 0, 2147483647}, int32_min, 2147483647, 2147483647},
        clock_case{{0, 0, 2147483648.0}, int32_min, int32_min, 2147483648.0},
        // -2^31 - 0.9 truncates to -2^31, which fits; -2^31 - 1 does not.
        clock_case{{0, 0, -2147483648.9}, int32_min, int32_min, -2147483648.9},
        clock_case{{0, 0, -2147483649.0}, int32_min, int32_min, -2147483649.0}));

TEST_F(clock_gauge, hour_word_keeps_its_subtraction_so_a_second_draw_subtracts_again)
{
    show({25, 0, 0});
    EXPECT_EQ(hand(hour_hand), 46800);
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 3600) << "46800 was stored back and is still above 43199";
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 3600);
}

TEST_F(clock_gauge, afternoon_stays_on_the_dial_over_repeated_draws)
{
    show({13, 45, 30});
    clock.gauge.draw();
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 6330);
    EXPECT_EQ(hand(minute_hand), 2730);
}

TEST_F(clock_gauge, first_draw_resets_the_words_the_update_before_it_computed)
{
    set_time({13, 45, 30});
    clock.gauge.update();
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 0) << "the first draw set the hour word back to 0";
    EXPECT_EQ(hand(minute_hand), 0) << "the first draw set the minute word back to 0";
    EXPECT_EQ(hand(second_hand), 30) << "the second hand reads its own source";
    clock.gauge.update();
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 6330);
    EXPECT_EQ(hand(minute_hand), 2730);
}

TEST_F(clock_gauge, words_change_only_at_an_update)
{
    show({13, 45, 30});
    set_time({2, 10, 5});
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 6330);
    EXPECT_EQ(hand(minute_hand), 2730);
    EXPECT_EQ(hand(second_hand), 5) << "the host refreshes the second hand's own source at the draw";
    clock.gauge.update();
    clock.gauge.draw();
    EXPECT_EQ(hand(hour_hand), 7805);
    EXPECT_EQ(hand(minute_hand), 605);
}

// A full turn is 43200, 3600 and 60 on the three hands; the last quarter lies
// beyond each table's last point.
TEST_F(clock_gauge, calibration_tables_turn_each_hand_once_per_cycle)
{
    struct quarter {
        size_t element;
        double full_turn;
    };
    for (const quarter& q : {quarter{hour_hand, 43200}, quarter{minute_hand, 3600}, quarter{second_hand, 60}}) {
        const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(clock.gauge.chain().at(q.element));
        const double twelve = render::needle_rotation_degrees(needle, 0);
        EXPECT_NEAR(twelve, -90.0, 1.0) << "element " << q.element << ": 0 points to 12 o'clock";
        for (double fraction : {0.25, 0.5, 0.75, 1.0}) {
            EXPECT_NEAR(render::needle_rotation_degrees(needle, fraction * q.full_turn) - twelve, fraction * 360.0,
                        1.5)
                << "element " << q.element << ", " << fraction << " of a turn";
        }
    }
}

}  // namespace
