// The frame's truncation to 32-bit integers: toward zero where the result
// fits, INT32_MIN for every value whose truncation does not.
#include "gauge_definition.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct truncation_case {
    double value;
    int32_t result;
};

// Instantiating the suite with a list of truncation_case values makes gtest run the body once per
// entry, so a new edge case needs one more entry and no new test.
class truncate_to_int32_case : public ::testing::TestWithParam<truncation_case> {};

TEST_P(truncate_to_int32_case, gives_one_defined_result)
{
    // Several cases share one expected integer, so the input is added to the message to tell a
    // failing case from the others.
    EXPECT_EQ(truncate_to_int32(GetParam().value), GetParam().result) << "value " << GetParam().value;
}

// It stands for two things below: the true truncation of -2147483648.999, and the result for input
// that does not fit.
constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t highest = std::numeric_limits<int32_t>::max();

// The pairs straddle both limits: 2147483647.999 still truncates to highest, while 2147483648.0 is
// one too far.
INSTANTIATE_TEST_SUITE_P(
    values, truncate_to_int32_case,
    ::testing::Values(truncation_case{2.9, 2}, truncation_case{-2.9, -2}, truncation_case{-0.0, 0},
                      truncation_case{2147483647.999, highest}, truncation_case{2147483648.0, lowest},
                      truncation_case{-2147483648.999, lowest}, truncation_case{-2147483649.0, lowest},
                      truncation_case{1e300, lowest}, truncation_case{-1e300, lowest},
                      truncation_case{std::numeric_limits<double>::infinity(), lowest},
                      truncation_case{-std::numeric_limits<double>::infinity(), lowest},
                      truncation_case{std::numeric_limits<double>::quiet_NaN(), lowest},
                      truncation_case{-std::numeric_limits<double>::quiet_NaN(), lowest}));

}  // namespace
