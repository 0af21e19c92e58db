// Scenarios: how a token moves between its keyframes, when entries take
// effect, and the JSON path and expectation given for every malformed entry.
#include "bench_error.h"
#include "panel_layout.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using bench::scenario;
using bench::scenario_point;

namespace {

// A track is one variable's list of time and value points in time order; value is what it must
// give at time.
struct track_case {
    std::string name;
    std::vector<scenario_point> track;
    double time;
    double value;
};

class track_interpolation : public ::testing::TestWithParam<track_case> {};

// Calls the interpolation directly, without parsing a file, so a failure here points at the
// arithmetic and not at the reader.
TEST_P(track_interpolation, gives_the_value_at_a_time)
{
    EXPECT_EQ(scenario::track_value(GetParam().track, GetParam().time), GetParam().value);
}

// Starts at 2 s, not 0, so that there is a time before the first point to ask about.
const std::vector<scenario_point> ramp{{2, 100}, {6, 300}};
// Two points share the time 4, which is how a track writes a jump: it climbs towards 50 and is -1
// from 4 s on. The level stretch from 4 to 8 follows.
const std::vector<scenario_point> step{{0, 10}, {4, 50}, {4, -1}, {8, -1}, {10, 9}};
// The difference of the two values, 2e308, is more than a double can hold. Computing end minus
// start first would give infinity.
const std::vector<scenario_point> wide{{0, -1e308}, {1, 1e308}};

// At 3 s the ramp is (3 - 2) / (6 - 2) = 0.25 of the way, so 100 + 0.25 x 200 = 150. Towards the
// jump, 2 s is half of 4, giving 10 + 0.5 x 40 = 30. Between two points of -1 the result has to be
// -1 to the last bit, as a gauge that tests for exactly that value depends on it. Outside its
// points a track holds the nearest one, and an empty track gives 0.
INSTANTIATE_TEST_SUITE_P(
    tracks, track_interpolation,
    ::testing::Values(track_case{"before_the_first_point_holds_it", ramp, 0.5, 100},
                      track_case{"at_the_first_point", ramp, 2, 100},
                      track_case{"a_quarter_of_the_way", ramp, 3, 150},
                      track_case{"halfway", ramp, 4, 200},
                      track_case{"at_the_last_point", ramp, 6, 300},
                      track_case{"after_the_last_point_holds_it", ramp, 60, 300},
                      track_case{"towards_a_step", step, 2, 30},
                      track_case{"at_a_step_the_later_point_counts", step, 4, -1},
                      track_case{"a_level_stretch_is_exact", step, 6.3, -1},
                      track_case{"after_the_level_stretch", step, 9, 4},
                      track_case{"one_point_everywhere", {{5, 7}}, 0, 7},
                      track_case{"no_overflow_across_the_whole_range", wide, 0.5, 0},
                      track_case{"empty_track", {}, 3, 0}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(scenario, values_at_gives_each_token_from_its_own_keyframes)
{
    // Token 74 is missing from the middle keyframe on purpose. That separates tracks kept per
    // token from interpolation between neighbouring keyframes.
    scenario flight = bench::parse_scenario(R"({
        "keyframes": [
            {"time": 0, "values": {"65": 0, "74": 1000}},
            {"time": 10, "values": {"65": 2000}},
            {"time": 20, "values": {"74": 3000}}
        ]})",
                                            "s.json");
    auto at5 = flight.values_at(5);
    EXPECT_EQ(at5.at(65), 1000);
    // 5 s is a quarter of the way from 0 to 20, so 1000 + 0.25 x 2000 = 1500. Aiming at the
    // keyframe at 10 s would give a different number.
    EXPECT_EQ(at5.at(74), 1500) << "74 moves from 0 to 20 s, not to the keyframe at 10 s that leaves it out";
    // After its own last point, at 10 s, token 65 keeps 2000 although the scenario runs on to 20
    // s.
    EXPECT_EQ(flight.values_at(15).at(65), 2000);
    EXPECT_EQ(flight.duration, 20) << "without a duration the scenario ends at its latest entry";
    EXPECT_EQ(flight.rate, 18) << "the simulator's rate when none is given";
}

// A module must take any value the host may hand it, so a scenario can give
// the ones JSON cannot write; they hold until the next keyframe instead of
// turning the values around them into nan.
TEST(scenario, values_that_are_not_finite_are_taken_and_held_to_the_next_keyframe)
{
    // Infinity and NaN are written as strings, since JSON has no numbers for them. Other text in
    // this place is still refused, as the value_text case shows.
    scenario flight = bench::parse_scenario(R"({
        "keyframes": [
            {"time": 0, "values": {"65": "inf", "74": 0, "351": "nan"}},
            {"time": 10, "values": {"65": 100, "74": "-inf"}},
            {"time": 20, "values": {"65": 300, "74": 50, "351": 2}}
        ]})",
                                            "s.json");
    auto at5 = flight.values_at(5);
    EXPECT_EQ(at5.at(65), std::numeric_limits<double>::infinity());
    // Interpolating from 0 towards minus infinity would give minus infinity right after the start.
    // Holding the 0 keeps the change at 10 s, where the file puts it.
    EXPECT_EQ(at5.at(74), 0) << "a number before a value that is not finite holds until it";
    EXPECT_TRUE(std::isnan(at5.at(351)));
    auto at15 = flight.values_at(15);
    // Token 65 was infinite until 10 s. From there both ends are finite, and 15 s is halfway
    // between 100 and 300.
    EXPECT_EQ(at15.at(65), 200) << "between two numbers the value still moves";
    EXPECT_EQ(at15.at(74), -std::numeric_limits<double>::infinity());
    // The keyframe at 10 s leaves token 351 out, so for this token the next keyframe is the one at
    // 20 s and the NaN lasts until then.
    EXPECT_TRUE(std::isnan(at15.at(351)));
    EXPECT_EQ(flight.values_at(20).at(351), 2);
}

TEST(scenario, frames_run_from_0_to_the_duration_and_entries_take_effect_at_the_first_frame_not_before_them)
{
    scenario flight = bench::parse_scenario(R"({"rate": 18, "duration": 60})", "s.json");
    // 60 s at 18 frames a second is 1080 steps, plus one because frame 0 and the frame at the very
    // end both count.
    EXPECT_EQ(flight.frame_count(), 1081);
    EXPECT_EQ(flight.frame_of(0), 0);
    // 20.5 x 18 is exactly 369, so the entry falls on that frame. The next line has 0.01 x 18 =
    // 0.18, which goes up to frame 1, not down to 0: an entry must not act before its time.
    EXPECT_EQ(flight.frame_of(20.5), 369);
    EXPECT_EQ(flight.frame_of(0.01), 1);
    // frame_time is the way back from frame_of for a time that lies on a frame.
    EXPECT_EQ(flight.frame_time(369), 20.5);
    scenario odd = bench::parse_scenario(R"({"rate": 3, "duration": 1})", "s.json");
    // A third of a second has no exact double. Rounding up without any tolerance could send a time
    // that is a hair over a frame's to the frame after it.
    EXPECT_EQ(odd.frame_of(1.0 / 3.0), 1) << "a time that is a frame's time, give or take rounding, is that frame";
    EXPECT_EQ(odd.frame_count(), 4);
}

TEST(scenario, reads_named_writes_clicks_notes_and_comments)
{
    // Mixes both comment styles into the JSON, and the first comes before the opening brace. The
    // keyframe has an empty values object, which is allowed, so a keyframe can exist for its note
    // alone.
    scenario flight = bench::parse_scenario(R"(// comments are allowed
        {
          "rate": 10, "duration": 30,
          /* the grip shows */
          "named": [{"time": 4, "name": "collextive", "value": 4294967295}],
          "clicks": [{"time": 2, "gauge": "ZEL2_RMI", "x": 282, "y": 266}],
          "keyframes": [{"time": 1, "values": {}, "note": "start"}]
        })",
                                            "s.json");
    EXPECT_EQ(flight.rate, 10);
    EXPECT_EQ(flight.duration, 30);
    ASSERT_EQ(flight.named_writes.size(), 1u);
    EXPECT_EQ(flight.named_writes[0].name, "collextive");
    // 4294967295 is the largest 32-bit unsigned value, so it shows that the number does not pass
    // through a signed 32-bit integer on the way. One more is refused in named_too_large.
    EXPECT_EQ(flight.named_writes[0].value, 4294967295u);
    ASSERT_EQ(flight.clicks.size(), 1u);
    EXPECT_EQ(flight.clicks[0].gauge, "ZEL2_RMI");
    EXPECT_EQ(flight.clicks[0].x, 282);
    // The click remembers its place in the file, so that a later complaint about it can still name
    // the entry.
    EXPECT_EQ(flight.clicks[0].where, "s.json: /clicks/0");
    ASSERT_EQ(flight.notes.size(), 1u);
    EXPECT_EQ(flight.notes[0].text, "start");
}

// One malformed scenario and its complete message; name has to suit GoogleTest as a test name.
struct bad_scenario {
    std::string name;
    std::string text;
    std::string message;
};

class malformed_scenario : public ::testing::TestWithParam<bad_scenario> {};

// Catches only bench_error and compares the whole text, so the JSON path, the expectation and the
// quoted value are all fixed by the row.
TEST_P(malformed_scenario, is_refused_with_the_json_path_and_what_was_expected)
{
    try {
        bench::parse_scenario(GetParam().text, "s.json");
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Paths count array entries from 0. The value quoted is the one in the file, so an earlier time
// read as a double shows as 5.0 beside a plain 2. A time equal to the previous one is allowed, as
// "not before" says. The endless case gives no rate, so the default 18 applies, and 1e9 s would
// need 18000000000 frames, far above the 1000000 permitted. For named values both ends are tried:
// -1 lies just below the unsigned 32-bit range and 4294967296 just above it.
INSTANTIATE_TEST_SUITE_P(
    entries, malformed_scenario,
    ::testing::Values(
        bad_scenario{"array_at_the_top", "[]", "s.json: /: expected an object, got []"},
        bad_scenario{"unknown_key", R"({"rates": 18})",
                     "s.json: /rates: expected only the keys rate, duration, keyframes, named, clicks, responses here"},
        bad_scenario{"zero_rate", R"({"rate": 0})",
                     "s.json: /rate: expected a frame rate above 0 (frames per second), got 0"},
        bad_scenario{"text_rate", R"({"rate": "fast"})", "s.json: /rate: expected a number, got \"fast\""},
        bad_scenario{"negative_duration", R"({"duration": -1})",
                     "s.json: /duration: expected a time in seconds, 0 or more, got -1"},
        bad_scenario{"endless", R"({"duration": 1e9})",
                     "s.json: /duration: expected at most 1000000 frames at the given rate"},
        bad_scenario{"keyframes_object", R"({"keyframes": {}})", "s.json: /keyframes: expected an array, got {}"},
        bad_scenario{"keyframe_without_time", R"({"keyframes": [{"values": {}}]})",
                     "s.json: /keyframes/0/time: expected a value (it is missing)"},
        bad_scenario{"keyframe_without_values", R"({"keyframes": [{"time": 1}]})",
                     "s.json: /keyframes/0/values: expected a value (it is missing)"},
        bad_scenario{"keyframe_unknown_key", R"({"keyframes": [{"time": 1, "values": {}, "set": {}}]})",
                     "s.json: /keyframes/0/set: expected only the keys time, values, note here"},
        bad_scenario{"time_going_back", R"({"keyframes": [{"time": 5, "values": {}}, {"time": 2, "values": {}}]})",
                     "s.json: /keyframes/1/time: expected a time not before the previous entry's (5.0), got 2"},
        bad_scenario{"token_not_a_number", R"({"keyframes": [{"time": 0, "values": {"vs": 1}}]})",
                     "s.json: /keyframes/0/values/vs: expected a host variable token (a whole number other than 0) "
                     "as the key, got \"vs\""},
        bad_scenario{"token_zero", R"({"keyframes": [{"time": 0, "values": {"0": 1}}]})",
                     "s.json: /keyframes/0/values/0: expected a host variable token (a whole number other than 0) "
                     "as the key, got \"0\""},
        bad_scenario{"value_text", R"({"keyframes": [{"time": 0, "values": {"65": "climb"}}]})",
                     "s.json: /keyframes/0/values/65: expected a number, got \"climb\""},
        bad_scenario{"values_array", R"({"keyframes": [{"time": 0, "values": [1]}]})",
                     "s.json: /keyframes/0/values: expected an object of token: value, got [1]"},
        bad_scenario{"empty_note", R"({"keyframes": [{"time": 0, "values": {}, "note": ""}]})",
                     "s.json: /keyframes/0/note: expected a non-empty string, got \"\""},
        bad_scenario{"named_negative", R"({"named": [{"time": 0, "name": "collextive", "value": -1}]})",
                     "s.json: /named/0/value: expected a 32-bit unsigned whole number, got -1"},
        bad_scenario{"named_too_large", R"({"named": [{"time": 0, "name": "collextive", "value": 4294967296}]})",
                     "s.json: /named/0/value: expected a 32-bit unsigned whole number, got 4294967296"},
        bad_scenario{"named_fraction", R"({"named": [{"time": 0, "name": "collextive", "value": 0.5}]})",
                     "s.json: /named/0/value: expected a 32-bit unsigned whole number, got 0.5"},
        bad_scenario{"named_without_name", R"({"named": [{"time": 0, "value": 1}]})",
                     "s.json: /named/0/name: expected a value (it is missing)"},
        bad_scenario{"click_negative_x", R"({"clicks": [{"time": 0, "gauge": "G", "x": -3, "y": 1}]})",
                     "s.json: /clicks/0/x: expected a gauge pixel (a whole number, 0 or more), got -3"},
        bad_scenario{"click_unnamed_gauge", R"({"clicks": [{"time": 0, "gauge": 7, "x": 1, "y": 1}]})",
                     "s.json: /clicks/0/gauge: expected a non-empty string, got 7"}),
    [](const auto& test_case) { return test_case.param.name; });

// Gives depth arrays inside one object, so depth + 1 levels in all. The limit of 32 counts that
// object: the case with 31 arrays passes the depth check and fails only later, because its first
// keyframe is not an object. The case with 30000 has to be refused with an ordinary message too.
std::string nested_arrays(int depth)
{
    return "{\"keyframes\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Nesting, string lengths, numbers and the quoted excerpts: bounded, and
// named by line or JSON path.
INSTANTIATE_TEST_SUITE_P(
    limits, malformed_scenario,
    ::testing::Values(
        bad_scenario{"deeply_nested_arrays", nested_arrays(30000),
                     "s.json:1: expected values nested at most 32 deep (arrays and objects)"},
        bad_scenario{"nested_too_deep_on_line_3", "{\n\"keyframes\":\n" + nested_arrays(33) + "}",
                     "s.json:3: expected values nested at most 32 deep (arrays and objects)"},
        bad_scenario{"nested_but_within_the_bound", "{\"keyframes\": " + std::string(31, '[') + std::string(31, ']') + "}",
                     "s.json: /keyframes/0: expected an object, got [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"},
        bad_scenario{"long_string_value", "{\"rate\": \"" + std::string(5000, 'r') + "\"}",
                     "s.json:1: expected a string of at most 4096 bytes, got \"" + std::string(80, 'r') +
                         "... (5000 bytes)\""},
        bad_scenario{"long_key", "{\"keyframes\": [],\n\"" + std::string(4097, 'k') + "\": 1}",
                     "s.json:2: expected a string of at most 4096 bytes, got \"" + std::string(80, 'k') +
                         "... (4097 bytes)\""},
        bad_scenario{"long_value_quoted_short", "{\"rate\": \"" + std::string(4000, 'r') + "\"}",
                     "s.json: /rate: expected a number, got \"" + std::string(79, 'r') + "... (4002 bytes)"},
        bad_scenario{"number_beyond_a_double", "{\"duration\": 2,\n \"rate\": 1e400}",
                     "s.json:2: expected a number a 64-bit float can hold (within +-1.8e308), got 1e400"},
        bad_scenario{"negative_number_beyond_a_double", "{\"rate\": -1e400}",
                     "s.json:1: expected a number a 64-bit float can hold (within +-1.8e308), got -1e400"},
        bad_scenario{"rate_beyond_a_thousand", R"({"rate": 1e300})",
                     "s.json: /rate: expected a frame rate of at most 1000 frames per second, got 1e+300"},
        bad_scenario{"tokens_beyond_the_bound",
                     [] {
                         // Built in a lambda called on the spot, so that the loop can sit inside
                         // the list of rows.
                         std::string values;
                         // Runs from 1 because token 0 is refused for a reason of its own, and
                         // ends at 257, one more than the limit. The first token gets no comma
                         // before it.
                         for (int token = 1; token <= 257; ++token) {
                             values += (token == 1 ? "\"" : ", \"") + std::to_string(token) + "\": 0";
                         }
                         return R"({"keyframes": [{"time": 0, "values": {)" + values + "}}]}";
                     }(),
                     "s.json: /keyframes: expected at most 256 host variables, got 257"}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(scenario, strings_and_comments_do_not_count_as_nesting_or_numbers)
{
    // Brackets and 1e999 appear in both comment styles and in a string, where the depth and number
    // checks have to skip them. The escaped quotation mark inside the note is the hard part: taken
    // as the end of the string, it would make the following brace count as nesting.
    scenario flight = bench::parse_scenario(
        "/* [[[[ 1e999 */ {\"keyframes\": [{\"time\": 0, \"values\": {\"65\": 1}, \"note\": \"[[[[[[ 1e999 \\\" {\"}]} "
        "// ]]]] 1e999\n",
        "s.json");
    ASSERT_EQ(flight.notes.size(), 1u);
    // The note arrives with the escape resolved, and its brackets and number untouched.
    EXPECT_EQ(flight.notes[0].text, "[[[[[[ 1e999 \" {");
}

TEST(scenario, entries_far_past_the_duration_take_effect_never)
{
    // Both numbers are extremes: 1000 is the highest rate accepted, and 1e300 s times that rate
    // does not fit any integer type. The frame number still has to come out above the frame count,
    // here 1001, so that the click does not land on a real frame.
    scenario flight = bench::parse_scenario(R"({"rate": 1000, "duration": 1, "clicks": [{"time": 1e300, "gauge": "G", "x": 1, "y": 1}]})",
                                            "s.json");
    EXPECT_GT(flight.frame_of(flight.clicks[0].time), flight.frame_count());
}

TEST(scenario, text_that_is_not_json_is_refused_with_its_place)
{
    try {
        // The second comma is the 13th character, which is the column looked for below.
        bench::parse_scenario("{\"rate\": 18,,}", "s.json");
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        std::string message = error.what();
        // rfind with position 0 succeeds only at the start of the text, so this is a "begins with"
        // test. The rest of the message comes from the JSON library, and only its position is
        // checked, not its wording.
        EXPECT_EQ(message.rfind("s.json: expected a JSON scenario: ", 0), 0u) << message;
        EXPECT_NE(message.find("line 1, column 13"), std::string::npos) << message;
    }
}

// The shipped scenario is meant to move every gauge through what it shows.
class default_scenario : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so every test here starts from a
    // freshly loaded scenario.
    scenario flight = bench::default_scenario();

    // Lists a token's value at each frame from first to last. The checks below therefore see what
    // a run would show, and a value that occurs only between two frames does not count. A token
    // without a track makes at() throw, which fails the test.
    std::vector<double> values_of(int32_t token) const
    {
        std::vector<double> values;
        for (int frame = 0; frame < flight.frame_count(); ++frame) {
            values.push_back(flight.values_at(flight.frame_time(frame)).at(token));
        }
        return values;
    }
    // Asks for exact equality at some frame, with no tolerance. This suits values the scenario
    // holds or reaches exactly on a frame, such as 0, 16383 or -1.
    bool takes(int32_t token, double value) const
    {
        auto values = values_of(token);
        return std::find(values.begin(), values.end(), value) != values.end();
    }
    // Both limits are excluded, so a value resting on one of them does not count as lying between.
    bool passes_between(int32_t token, double low, double high) const
    {
        auto values = values_of(token);
        return std::any_of(values.begin(), values.end(), [&](double v) { return v > low && v < high; });
    }
};

// The duration is given as a range so the scenario can be retimed without touching the test; the
// rate is fixed, since a change would shift every sampled frame.
TEST_F(default_scenario, lasts_about_a_minute_and_drives_every_token_the_gauges_read)
{
    EXPECT_EQ(flight.rate, 18);
    EXPECT_GE(flight.duration, 50);
    EXPECT_LE(flight.duration, 90);
    // Looks only for a track under each token. What the values do over time is left to the next
    // test.
    for (int32_t token : {3, 4, 5, 14, 31, 40, 60, 65, 74, 76, 83, 84, 107, 303, 304, 331, 332, 333, 334, 349, 351, 567,
                          577, 633, 652, 854}) {
        EXPECT_TRUE(flight.tracks.contains(token)) << "token " << token;
    }
}

TEST_F(default_scenario, turns_every_lamp_off_red_and_green_and_shows_and_hides_the_distance_flag)
{
    // Each token has to be seen at 0, at 16383 and somewhere between. The last check excludes a
    // track that jumps from one end to the other, as no frame would then show the values on the
    // way.
    for (int32_t lamp : {332, 333, 334, 331}) {
        EXPECT_TRUE(takes(lamp, 0)) << lamp;
        EXPECT_TRUE(takes(lamp, 16383)) << lamp;
        EXPECT_TRUE(passes_between(lamp, 0, 16380)) << lamp;
    }
    EXPECT_TRUE(takes(31, -1)) << "the distance flag needs exactly -1";
    EXPECT_TRUE(passes_between(31, 0, 1000)) << "and a distance shown";
    // 1e9 merely leaves the range open upwards, and -1e9 on the next line does so downwards; the
    // limit that matters is 7620 in either direction.
    EXPECT_TRUE(passes_between(65, 7620, 1e9)) << "the vertical speed needle reaches its stop";
    EXPECT_TRUE(passes_between(65, -1e9, -7620));
    EXPECT_TRUE(passes_between(74, 10000, 1e9)) << "the ten-thousands drum leaves its hatch";
    EXPECT_TRUE(passes_between(40, -1e9, -126) && passes_between(40, 126, 1e9)) << "full deviation both ways";
    // Both conditions must hold in the same frame. Two calls of the helpers would not show that,
    // because each looks at one token on its own.
    bool automatic_gear_event = false;
    for (int frame = 0; frame < flight.frame_count(); ++frame) {
        auto values = flight.values_at(flight.frame_time(frame));
        // Once a frame has matched, the or-assignment keeps the result true through the remaining
        // frames.
        automatic_gear_event |= values.at(14) == 1 && values.at(332) < 4200;
    }
    EXPECT_TRUE(automatic_gear_event);
}

TEST_F(default_scenario, shows_the_collective_grip_and_clicks_it_away_and_clicks_only_gauges_of_the_default_panel)
{
    // Stops here if there are no writes, because the next lines read the first one. The scenario
    // therefore has to list this write before other named ones.
    ASSERT_FALSE(flight.named_writes.empty());
    EXPECT_EQ(flight.named_writes[0].name, "collextive");
    EXPECT_EQ(flight.named_writes[0].value, 1u);
    std::set<std::string> panel;
    // Held in a local variable because the loop works with pointers obtained from it, which should
    // not outlive the layout.
    const bench::panel_layout layout = bench::default_panel_layout();
    for (const auto* gauge : layout.all_gauges()) {
        panel.insert(gauge->gauge_name);
    }
    std::set<std::string> clicked;
    for (const auto& click : flight.clicks) {
        // The click's recorded place is printed on failure, so the entry can be found in the file.
        EXPECT_TRUE(panel.contains(click.gauge)) << click.where;
        EXPECT_LE(click.time, flight.duration) << click.where;
        clicked.insert(click.gauge);
    }
    // Equality, not just inclusion: clicking a further gauge fails this as much as leaving one of
    // the three out.
    EXPECT_EQ(clicked, (std::set<std::string>{"ZEL2_Landing_Gear", "ZEL2_RMI", "ZEL2_Collective"}));
}

}  // namespace

namespace {

TEST(scenario_names, keyframes_take_catalogue_names_and_tokens_alike)
{
    // Each variable is written once by name and once by token, in opposite order, so the values at
    // 5 s come out right only if both spellings feed one track: 65 runs from 0 to 2000, 74 from
    // 1000 to 3000.
    scenario flight = bench::parse_scenario(R"({
        "keyframes": [
            {"time": 0, "values": {"vertical_speed": 0, "74": 1000}},
            {"time": 10, "values": {"65": 2000, "altitude": 3000}}
        ]})",
                                            "s.json");
    std::map<int32_t, double> halfway = flight.values_at(5);
    EXPECT_EQ(halfway.at(65), 1000);
    EXPECT_EQ(halfway.at(74), 2000);
    // Two tracks and not four, since a name and its token are the same key once read.
    EXPECT_EQ(flight.tracks.size(), 2u);
    // Records the first place where the token is given, in the spelling used there: a name for 65,
    // a number for 74.
    EXPECT_EQ(flight.token_where.at(65), "s.json: /keyframes/0/values/vertical_speed");
    EXPECT_EQ(flight.token_where.at(74), "s.json: /keyframes/0/values/74");
}

TEST(scenario_names, a_name_near_a_known_one_is_refused_with_the_suggestion)
{
    try {
        // The path repeats the key as misspelt, because that is the text to search for in the
        // file; the corrected name appears only in the suggestion.
        bench::parse_scenario(R"({"keyframes": [{"time": 0, "values": {"vertical_sped": 1}}]})", "s.json");
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "s.json: /keyframes/0/values/vertical_sped: expected a host variable token (a whole number other "
                  "than 0) as the key, got \"vertical_sped\" (did you mean vertical_speed?)");
    }
}

TEST(scenario_names, entries_after_the_given_duration_are_listed_with_their_paths)
{
    // Late entries are reported, not refused, so the parse succeeds. The keyframe and the click at
    // exactly 10 s are not late, because the frame at the duration is still part of the run. The
    // list has keyframes before named writes.
    scenario flight = bench::parse_scenario(R"({"duration": 10,
        "keyframes": [{"time": 0, "values": {}}, {"time": 10, "values": {}}, {"time": 12.5, "values": {}}],
        "named": [{"time": 11, "name": "collextive", "value": 1}],
        "clicks": [{"time": 10, "gauge": "ZEL2_VSI", "x": 1, "y": 1}]})",
                                            "s.json");
    EXPECT_EQ(flight.late_entries,
              (std::vector<std::string>{"s.json: /keyframes/2/time: 12.5 s is after the scenario's end (duration 10.0 s)",
                                        "s.json: /named/0/time: 11.0 s is after the scenario's end (duration 10.0 s)"}));
    // Here the end is derived from the entry at 30 s itself, so nothing can lie beyond it.
    scenario open_ended = bench::parse_scenario(R"({"keyframes": [{"time": 30, "values": {}}]})", "s.json");
    EXPECT_TRUE(open_ended.late_entries.empty()) << "without a duration the latest entry sets the end";
}

}  // namespace
