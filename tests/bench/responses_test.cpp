// The host's responses: what each kind of rule leaves behind, and the JSON
// path, expectation and nearest name given for every malformed rule.
#include "bench_error.h"
#include "responder.h"
#include "responses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using bench::response_kind;
using bench::response_rule;

// Builds a step rule by hand, without going through JSON. The range goes into first and second,
// the same fields in which a toggle keeps its two values, so their meaning depends on kind.
response_rule step(double by, double low, double high, bool wraps)
{
    response_rule rule;
    rule.kind = response_kind::step;
    rule.amount = by;
    rule.first = low;
    rule.second = high;
    rule.wraps = wraps;
    // Exactly one of the two flags is set, matching the files, where a step must have either
    // "wrap" or "clamp" and is refused with both or neither.
    rule.clamps = !wraps;
    return rule;
}

// The order of the arguments matters: a value that equals neither of them is sent to a, the first.
response_rule toggle(double a, double b)
{
    response_rule rule;
    rule.kind = response_kind::toggle;
    rule.first = a;
    rule.second = b;
    return rule;
}

// One rule, the variable's value when the event arrives, and the value it must have afterwards.
struct answer_case {
    std::string name;
    response_rule rule;
    double before;
    double after;
};

class event_rule : public ::testing::TestWithParam<answer_case> {};

TEST_P(event_rule, leaves_the_value_its_kind_gives)
{
    // Exact comparison of doubles. It works because the inputs give results without rounding and
    // no row expects NaN, which would compare unequal even to itself.
    EXPECT_EQ(bench::answered_value(GetParam().rule, GetParam().before), GetParam().after);
}

// Serves as a starting value or a target in the rows below. NaN equals nothing, so code that tests
// for it has to use std::isnan.
const double nan = std::numeric_limits<double>::quiet_NaN();

// In a wrapping range the top belongs to the bottom: 359 + 1 = 360 becomes 0, and 0 - 1 becomes
// 359. Fractions survive, 359.5 + 1 giving 0.5, and more than one turn is taken off where needed:
// 725 + 1 = 726, less 720, is 6. A clamp stops at its ends instead, so 98 + 5 gives 100 and 3 - 5
// gives 0. From NaN a step lands on the low end itself, 0, without adding the 1.
INSTANTIATE_TEST_SUITE_P(
    rules, event_rule,
    ::testing::Values(answer_case{"a_step_up", step(1, 0, 360, true), 90, 91},
                      answer_case{"a_step_up_to_the_top_comes_round", step(1, 0, 360, true), 359, 0},
                      answer_case{"a_step_down_from_the_bottom_comes_round", step(-1, 0, 360, true), 0, 359},
                      answer_case{"a_fraction_keeps_its_part_past_the_top", step(1, 0, 360, true), 359.5, 0.5},
                      answer_case{"a_value_far_outside_comes_into_range", step(1, 0, 360, true), 725, 6},
                      answer_case{"a_step_within_a_clamp", step(5, 0, 100, false), 50, 55},
                      answer_case{"a_clamp_holds_at_its_top", step(5, 0, 100, false), 98, 100},
                      answer_case{"a_clamp_holds_at_its_bottom", step(-5, 0, 100, false), 3, 0},
                      answer_case{"a_step_from_nan_starts_at_the_bottom", step(1, 0, 360, true), nan, 0},
                      answer_case{"a_toggle_from_its_first_value", toggle(0, 16383), 0, 16383},
                      answer_case{"a_toggle_from_its_second_value", toggle(0, 16383), 16383, 0},
                      answer_case{"a_toggle_from_between_goes_to_the_first", toggle(0, 16383), 8000, 0}),
    [](const auto& named) { return named.param.name; });

// The rate is in units a second and seconds is the time that passes, so one call moves by at most
// rate times seconds. The rate is positive even when the value has to fall; the direction comes
// from now and target.
struct move_case {
    std::string name;
    double now, target, rate, seconds;
    double after;
};

class move_rule : public ::testing::TestWithParam<move_case> {};

TEST_P(move_rule, moves_toward_its_target_at_its_rate)
{
    const move_case& c = GetParam();
    const double after = bench::moved_value(c.now, c.target, c.rate, c.seconds);
    // An expected NaN needs its own branch, since EXPECT_EQ would fail on two NaNs.
    if (std::isnan(c.after)) {
        EXPECT_TRUE(std::isnan(after));
    } else {
        EXPECT_EQ(after, c.after);
    }
}

// One call at 3600 a second for 0.5 s covers 1800 units: 0 goes to 1800 and 16383 falls to 14583.
// From 16000 the full 1800 would reach 17800, so the move ends on 16383 instead of swinging past
// it. NaN has no distance to cover: a NaN value takes the target at once, and a NaN target leaves
// the value alone.
INSTANTIATE_TEST_SUITE_P(
    moves, move_rule,
    ::testing::Values(move_case{"up_by_one_cycle", 0, 16383, 3600, 0.5, 1800},
                      move_case{"down_by_one_cycle", 16383, 0, 3600, 0.5, 14583},
                      move_case{"the_last_step_stops_on_the_target", 16000, 16383, 3600, 0.5, 16383},
                      move_case{"at_the_target_it_stays", 16383, 16383, 3600, 0.5, 16383},
                      move_case{"from_nan_it_jumps_to_the_target", nan, 100, 1, 1, 100},
                      move_case{"toward_nan_it_stays", 50, nan, 1, 1, 50}),
    [](const auto& named) { return named.param.name; });

TEST(responses, the_default_file_answers_the_gear_and_the_knobs_by_name)
{
    bench::responses rules = bench::default_responses();
    std::vector<std::string> described;
    int events = 0, moves = 0;
    // Sorts the rules into two groups only: whatever is not a move counts as an event rule, be it
    // a step, a toggle or a set.
    for (const response_rule& rule : rules.rules) {
        (rule.kind == response_kind::move ? moves : events) += 1;
    }
    EXPECT_EQ(events, 6);  // gear toggle, automatic gear, two knobs of two halves
    EXPECT_EQ(moves, 3);   // the three gear legs
    // By now the names in the file have been turned into numbers. The check looks at the first
    // rule alone, so putting another rule first in the default file breaks it.
    EXPECT_EQ(rules.rules.front().event, 65570u);
    EXPECT_EQ(rules.rules.front().variable, 331);
}

// As in the event cases, name becomes part of the test's name; text is the whole file and message
// the complete error.
struct malformed_case {
    std::string name;
    std::string text;
    std::string message;
};

class malformed_responses : public ::testing::TestWithParam<malformed_case> {};

// The parsed result is thrown away, because only the refusal matters. If a file is accepted,
// FAIL() prints its text, which shows at once what slipped through.
TEST_P(malformed_responses, are_refused_with_the_json_path_and_what_was_expected)
{
    try {
        bench::parse_responses(GetParam().text, "r.json");
        FAIL() << "accepted " << GetParam().text;
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Most errors give the JSON path, with rules counted from 0. The number too large for a double is
// given by line instead, r.json:1. The not_json row contains the JSON library's own wording, so an
// upgrade of that library can change it; the input has 11 characters, hence column 12. A
// suggestion appears only for a near miss: "rule" gets one, "by" in a set rule gets just the list
// of allowed keys. A range needs low strictly below high, so [5,5] fails, as it has no length to
// come round in.
INSTANTIATE_TEST_SUITE_P(
    files, malformed_responses,
    ::testing::Values(
        malformed_case{"not_json", "{\"rules\": [", "r.json: expected a JSON responses file: "
                                                    "[json.exception.parse_error.101] parse error at line 1, column 12: "
                                                    "syntax error while parsing value - unexpected end of input; "
                                                    "expected '[', '{', or a literal"},
        malformed_case{"unknown_key_near_a_known_one", R"({"rule": []})",
                       "r.json: /rule: expected only the keys rules here (did you mean rules?)"},
        malformed_case{"rules_missing", "{}", "r.json: /rules: expected a value (it is missing)"},
        malformed_case{"rules_not_an_array", R"({"rules": 3})", "r.json: /rules: expected an array of rules, got 3"},
        malformed_case{"unknown_event_near_a_known_one",
                       R"({"rules": [{"on": "gear_togle", "toggle": "gear_handle_position", "between": [0, 1]}]})",
                       "r.json: /rules/0/on: expected a key event of the catalogue by name, got \"gear_togle\" (did "
                       "you mean gear_toggle?)"},
        malformed_case{"unknown_variable_near_a_known_one",
                       R"({"rules": [{"on": "gear_toggle", "toggle": "gear_handle_positon", "between": [0, 1]}]})",
                       "r.json: /rules/0/toggle: expected a host variable of the catalogue by name, got "
                       "\"gear_handle_positon\" (did you mean gear_handle_position?)"},
        malformed_case{"a_variable_as_a_number",
                       R"({"rules": [{"on": "gear_toggle", "set": 331, "to": 1}]})",
                       "r.json: /rules/0/set: expected a host variable's name (or token) as a string, got 331"},
        malformed_case{"no_action", R"({"rules": [{"on": "gear_toggle"}]})",
                       "r.json: /rules/0: expected what the event does: \"step\", \"toggle\" or \"set\" a host variable"},
        malformed_case{"neither_event_nor_move", R"({"rules": [{"toggle": "heading", "between": [0, 1]}]})",
                       "r.json: /rules/0: expected a rule that answers a key event (\"on\" with \"step\", \"toggle\" or "
                       "\"set\") or moves a variable (\"move\", \"toward\", \"rate\")"},
        malformed_case{"a_step_without_a_range", R"({"rules": [{"on": "gear_toggle", "step": "heading", "by": 1}]})",
                       "r.json: /rules/0: expected one range: \"wrap\": [low, high] (high comes round to low) or "
                       "\"clamp\": [low, high]"},
        malformed_case{"a_step_with_both_ranges",
                       R"({"rules": [{"on": "gear_toggle", "step": "heading", "by": 1, "wrap": [0, 1], "clamp": [0, 1]}]})",
                       "r.json: /rules/0: expected one range: \"wrap\": [low, high] (high comes round to low) or "
                       "\"clamp\": [low, high]"},
        malformed_case{"an_empty_range",
                       R"({"rules": [{"on": "gear_toggle", "step": "heading", "by": 1, "wrap": [5, 5]}]})",
                       "r.json: /rules/0/wrap: expected a range [low, high] of two numbers, low below high, got [5,5]"},
        malformed_case{"a_range_of_one",
                       R"({"rules": [{"on": "gear_toggle", "step": "heading", "by": 1, "clamp": [5]}]})",
                       "r.json: /rules/0/clamp: expected a range [low, high] of two numbers, low below high, got [5]"},
        malformed_case{"a_key_of_another_kind",
                       R"({"rules": [{"on": "gear_toggle", "set": "heading", "to": 1, "by": 2}]})",
                       "r.json: /rules/0/by: expected only the keys on, set, to here"},
        malformed_case{"a_move_at_no_rate",
                       R"({"rules": [{"move": "left_gear_position", "toward": "gear_handle_position", "rate": 0}]})",
                       "r.json: /rules/0/rate: expected units a second, above 0, got 0"},
        malformed_case{"a_move_toward_nothing", R"({"rules": [{"move": "left_gear_position", "rate": 5}]})",
                       "r.json: /rules/0/toward: expected a value (it is missing)"},
        malformed_case{"a_number_too_large", R"({"rules": [{"on": "gear_toggle", "set": "heading", "to": 1e400}]})",
                       "r.json:1: expected a number a 64-bit float can hold (within +-1.8e308), got 1e400"}),
    [](const auto& named) { return named.param.name; });

TEST(responses, more_than_256_rules_are_refused_and_256_are_taken)
{
    // Builds a valid file with the given number of identical rules. Nothing else in it can be
    // refused, so only the count decides.
    auto file_of = [](int count) {
        std::string text = R"({"rules": [)";
        for (int i = 0; i < count; ++i) {
            // The comma goes before every rule except the first, because JSON allows none after
            // the last.
            text += std::string(i ? "," : "") + R"({"on": "gear_toggle", "set": "heading", "to": 1})";
        }
        return text + "]}";
    };
    // Checks both sides of the limit: 256 is still accepted and 257 is the first count refused.
    EXPECT_EQ(bench::parse_responses(file_of(256), "r.json").rules.size(), 256u);
    EXPECT_THROW(bench::parse_responses(file_of(257), "r.json"), bench::bench_error);
}

}  // namespace
