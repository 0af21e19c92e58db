// Values given on the command line.
#include "bench_error.h"
#include "value_assignments.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Feeds assignment texts, as typed on the command line, to two parsers and checks either the
// parsed result or the wording of the refusal. Accepted and refused texts run through separate
// fixtures: the first compares token and value, the second needs a bench_error and compares its
// what(). The --set parser takes a token or a catalogue name and yields a double, while the
// --named parser keeps the name as text and yields a 32-bit unsigned word. The cases share no
// state and may run in any order.
struct good_variable {
    std::string text;
    int32_t token;
    double value;
};

class variable_assignment : public ::testing::TestWithParam<good_variable> {};

TEST_P(variable_assignment, reads_token_and_value)
{
    bench::variable_assignment assignment = bench::parse_variable_assignment(GetParam().text);
    EXPECT_EQ(assignment.token, GetParam().token);
    // NaN is unequal even to itself, so "74=nan" could not pass an EXPECT_EQ. The other values are
    // compared exactly, with no tolerance: "30.015" must give the same double as the literal
    // 30.015.
    if (std::isnan(GetParam().value)) {
        EXPECT_TRUE(std::isnan(assignment.value));
    } else {
        EXPECT_EQ(assignment.value, GetParam().value);
    }
}

// 1e-310 lies below the smallest normal double (about 2.2e-308), so a parser that takes underflow
// for a range error fails here.
INSTANTIATE_TEST_SUITE_P(texts, variable_assignment,
                         ::testing::Values(good_variable{"65=1500", 65, 1500}, good_variable{"76=30.015", 76, 30.015},
                                           good_variable{"31=-1", 31, -1}, good_variable{"74=nan", 74, NAN},
                                           good_variable{"74=-inf", 74, -INFINITY},
                                           good_variable{"74=1e-310", 74, 1e-310},
                                           good_variable{"5=0.1", 5, 0.1}));

struct refused_variable {
    std::string text;
    std::string opening;  // what the message says first, after "--set TEXT: "
};

class bad_variable : public ::testing::TestWithParam<refused_variable> {};

TEST_P(bad_variable, is_refused_saying_the_useful_thing_first)
{
    try {
        bench::parse_variable_assignment(GetParam().text);
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        const std::string message = error.what();
        const std::string head = "--set " + GetParam().text + ": " + GetParam().opening;
        // Only the head is compared, so the message may go on after it. substr stops at the end of
        // a shorter message, which then fails the comparison instead of throwing.
        EXPECT_EQ(message.substr(0, head.size()), head) << message;
    }
}

// The last kind of refusal repeats the assignment with its number cleaned: "12,800" comes back as
// 12800, not 12, and "1.2e4ft" keeps its exponent. Token 99999 has no catalogue entry, so its
// message names no unit.
INSTANTIATE_TEST_SUITE_P(
    texts, bad_variable,
    ::testing::Values(refused_variable{"65", "expected NAME=VALUE or TOKEN=VALUE"},
                      refused_variable{"=5", "expected NAME=VALUE or TOKEN=VALUE"},
                      refused_variable{"65=", "expected NAME=VALUE or TOKEN=VALUE"},
                      refused_variable{"0=1", "'0' is neither a host variable's name nor a token"},
                      refused_variable{"vs=1", "'vs' is neither a host variable's name nor a token"},
                      refused_variable{"6 5=1", "'6 5' is neither"},
                      refused_variable{"65=1.5.3", "expected a number after '=', as in 65=1500"},
                      refused_variable{"65=1e999", "1e999 is beyond the largest number"},
                      refused_variable{"65=12 ", "write the number alone, in ft/min, as in 65=12"},
                      refused_variable{"vertical_speed=2540fpm", "write the number alone, in ft/min, as in vertical_speed=2540"},
                      refused_variable{"altitude=12,800", "write the number alone, in ft, as in altitude=12800"},
                      refused_variable{"pressure_setting=1013hPa", "write the number alone, in inHg or hPa, as in pressure_setting=1013"},
                      refused_variable{"pressure_setting=29.92inHg", "write the number alone, in inHg or hPa, as in pressure_setting=29.92"},
                      refused_variable{"altitude=1.2e4ft", "write the number alone, in ft, as in altitude=1.2e4"},
                      refused_variable{"99999=5kg", "write the number alone, as in 99999=5"},
                      refused_variable{"vertical_speed=fast", "expected a number after '='"}));

TEST(named_assignment, reads_name_and_unsigned_word)
{
    auto assignment = bench::parse_named_assignment("collextive=4294967295");
    EXPECT_EQ(assignment.name, "collextive");
    EXPECT_EQ(assignment.value, 4294967295u);
}

class bad_named : public ::testing::TestWithParam<std::string> {};

TEST_P(bad_named, is_refused_naming_the_text_and_the_form)
{
    try {
        bench::parse_named_assignment(GetParam());
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "--named " + GetParam() + ": expected NAME=VALUE with a 32-bit unsigned whole number, as in collextive=1");
    }
}

// A conversion that wraps would turn -1 into 4294967295 and 4294967296 into 0; both must be
// refused instead.
INSTANTIATE_TEST_SUITE_P(texts, bad_named,
                         ::testing::Values("collextive", "=1", "collextive=-1", "collextive=4294967296",
                                           "collextive=1.5", "collextive="));

}  // namespace

namespace {

TEST(variable_assignment_names, a_catalogue_name_stands_for_its_token)
{
    EXPECT_EQ(bench::parse_variable_assignment("vertical_speed=1905").token, 65);
    EXPECT_EQ(bench::parse_variable_assignment("gear_handle_position=16383").token, 331);
    EXPECT_EQ(bench::parse_variable_assignment("heading=90").value, 90);
}

TEST(variable_assignment_names, a_near_miss_is_refused_with_the_nearest_name)
{
    try {
        bench::parse_variable_assignment("vertical_sped=1905");
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        // The space that ends the expected text means that more must follow the suggestion.
        EXPECT_TRUE(std::string(error.what()).starts_with("--set vertical_sped=1905: did you mean vertical_speed? ")) << error.what();
    }
}

}  // namespace
