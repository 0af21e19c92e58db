// The heading and course indicator: the heading wrap of its four angle words,
// the elements that run one call behind, the MILES text's visibility and the
// distance flag, the two texts after narrowing, and the four knob halves.
#include "test_support.h"

#include "gauge_geometry.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// Drives the heading and course indicator through a simulated host and checks its angles, texts,
// distance flag and knobs. A test sets host variables by token, calls update so that the gauge
// takes them into its variable list, and draws so that the callbacks run; the values and texts are
// then read back by chain position. Several callbacks return the result of their previous call, so
// a test that wants a current needle value has to draw twice after an update. The first draw also
// sets the stored words to 0.
constexpr int32_t heading_token = 84;
constexpr int32_t course_token = 854;
constexpr int32_t distance_token = 31;
constexpr int32_t selected_heading_token = 107;
constexpr int32_t deflection_token = 40;

// Chain positions, and the value slot of the sprite's rotation.
constexpr size_t compass_card = 1;
constexpr size_t course_text = 2;
constexpr size_t course_pointer = 3;
constexpr size_t aircraft_symbol = 4;
constexpr size_t deviation_bar = 5;
constexpr size_t distance_text = 6;
constexpr size_t distance_flag = 7;
constexpr size_t heading_marker = 8;
// A sprite records three values per draw, in the order in which the host calls its callbacks.
constexpr size_t sprite_x = 0;
constexpr size_t sprite_y = 1;
constexpr size_t sprite_rotation = 2;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The tests fill this by position, so the order of the fields matters: {350, 10, 30, -1} is
// heading 350, course 10, selected heading 30 and distance -1.
struct rmi_inputs {
    double heading;
    double course;
    double selected_heading;
    double distance;
};

class rmi_gauge : public host_test {
protected:
    // Ends the gauge while the fixture and its host are still whole, before any member is
    // destroyed.
    void TearDown() override { rmi.gauge.kill(); }

    // Changes only the host's side. The angles go on using the old numbers until the next update,
    // which some tests rely on.
    void set_inputs(const rmi_inputs& inputs)
    {
        host().set_variable(heading_token, inputs.heading);
        host().set_variable(course_token, inputs.course);
        host().set_variable(selected_heading_token, inputs.selected_heading);
        host().set_variable(distance_token, inputs.distance);
    }

    // Only a sprite needs a slot other than 0. The checked access throws if the element has no
    // such value, for example when nothing has been drawn yet.
    double shown(size_t element, size_t slot = 0) const { return rmi.gauge.element(element).values.at(slot); }
    ELEMENT_HEADER* element_record(size_t element) const { return rmi.gauge.chain().at(element); }

    // The element's value callback called the way the host calls it.
    double call_callback(size_t element) const
    {
        // The record's kind decides which layout the pointer may be cast to. For the sprite, which
        // has three callbacks, the rotation is chosen because that one carries an angle.
        ELEMENT_HEADER* record = element_record(element);
        switch (record->kind) {
        case ELEMENT_TYPE_NEEDLE:
            return reinterpret_cast<ELEMENT_NEEDLE*>(record)->callback(record);
        case ELEMENT_TYPE_ICON:
            return reinterpret_cast<ELEMENT_ICON*>(record)->callback(record);
        case ELEMENT_TYPE_SPRITE:
            return reinterpret_cast<ELEMENT_SPRITE*>(record)->callback_rotation(record);
        default:
            // Marks the test as failed but does not leave it, so a value still has to be returned.
            ADD_FAILURE() << "element " << element << " has no single value callback";
            return 0.0;
        }
    }

    running_gauge rmi{module_file("ZEL2_RMI")};
};

// A value as the host receives it must be exactly a 32-bit float, widened.
::testing::AssertionResult is_float_value(double value, float expected)
{
    // The expected float is widened, not the value narrowed, so a gauge that handed over an
    // unnarrowed double fails: 359.9f widens to 359.899993896..., which is not the double 359.9.
    // NaN is checked apart because it equals nothing.
    if (std::isnan(expected) ? std::isnan(value) : value == static_cast<double>(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << value << ", expected the 32-bit float " << expected;
}

// The expected results are floats because the gauge keeps its angles as 32-bit words. The
// deviation bar has no field of its own, since it turns by the same angle as the course pointer.
struct wrap_case {
    rmi_inputs inputs;
    float card;
    float course;  // the course pointer and the deviation bar's rotation
    float marker;
};

void PrintTo(const wrap_case& c, std::ostream* out)
{
    *out << "heading " << c.inputs.heading << ", course " << c.inputs.course << ", selected heading "
         << c.inputs.selected_heading;
}

class rmi_heading_wrap : public rmi_gauge, public ::testing::WithParamInterface<wrap_case> {};

TEST_P(rmi_heading_wrap, each_angle_word_wraps_once_after_narrowing)
{
    const wrap_case& c = GetParam();
    set_inputs(c.inputs);
    rmi.gauge.update();
    rmi.gauge.draw();
    // The first draw resets the words and computes them anew; the needles return those results
    // only at this second one.
    rmi.gauge.draw();
    EXPECT_TRUE(is_float_value(shown(compass_card), c.card)) << "card";
    EXPECT_TRUE(is_float_value(shown(course_pointer), c.course)) << "course pointer";
    EXPECT_TRUE(is_float_value(shown(deviation_bar, sprite_rotation), c.course)) << "deviation bar";
    EXPECT_TRUE(is_float_value(shown(heading_marker), c.marker)) << "heading marker";
}

// The pointer's angle is course - heading + 360 and the marker's is selected heading - heading +
// 360, each less 360 if above 360. Heading 10 with course 350 gives 700, so 340; with selected
// heading 20 it gives 370, so 10. An angle of exactly 360 stays.
INSTANTIATE_TEST_SUITE_P(
    cases, rmi_heading_wrap,
    ::testing::Values(
        // The card's base is 361: heading 0 gives 361, wrapped to 1; heading 1
        // gives exactly 360, which is not wrapped to 0.
        wrap_case{{0, 0, 0, 0}, 1.0f, 360.0f, 360.0f},
        wrap_case{{0.5, 0, 0, 0}, 0.5f, 359.5f, 359.5f},
        wrap_case{{1, 0, 0, 0}, 360.0f, 359.0f, 359.0f},
        wrap_case{{90, 90, 90, 0}, 271.0f, 360.0f, 360.0f},
        wrap_case{{350, 10, 30, 0}, 11.0f, 20.0f, 40.0f},
        wrap_case{{10, 350, 20, 0}, 351.0f, 340.0f, 10.0f},
        // One subtraction only: 740 leaves 380, still above 360.
        wrap_case{{-30, 350, 350, 0}, 31.0f, 380.0f, 380.0f},
        // No lower bound: a heading above 360 leaves negative angles.
        wrap_case{{400, 0, 10, 0}, -39.0f, -40.0f, -30.0f},
        // 360.9 narrows to 360.899993896..., and the subtraction works on that.
        wrap_case{{0.1, 0, 0, 0}, 0.899993896484375f, 359.9f, 359.9f},
        // 360.000000001 narrows to 360.0 before the comparison, so it stays.
        wrap_case{{0.999999999, 0, 0, 0}, 360.0f, 359.0f, 359.0f},
        wrap_case{{nan, 0, 0, 0}, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::quiet_NaN()},
        // Beyond the 32-bit float range the angles become infinite, not wrapped.
        wrap_case{{-1e300, 0, 0, 0}, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity()}));

// Elements that show what their callback computed at its previous call.
struct lagging_element {
    const char* name;
    size_t element;
    double before;  // computed from inputs_before
    double after;   // computed from inputs_after
};

void PrintTo(const lagging_element& e, std::ostream* out)
{
    *out << e.name;
}

// Traced by hand, the first set gives the card 361 - 350 = 11, the pointer 10 - 350 + 360 = 20,
// the marker 30 - 350 + 360 = 40 and the flag 1 for a distance of -1. The second gives 351, 340,
// 10 and 0, so every element changes between the sets and a stale value cannot pass for a current
// one.
const rmi_inputs inputs_before{350, 10, 30, -1};
const rmi_inputs inputs_after{10, 350, 20, 5};

class rmi_lagging_element : public rmi_gauge, public ::testing::WithParamInterface<lagging_element> {};

TEST_P(rmi_lagging_element, runs_one_call_behind_its_variables)
{
    const lagging_element& e = GetParam();
    set_inputs(inputs_before);
    rmi.gauge.update();
    // This draw's callback returns the word just reset to 0 and stores the result for the next
    // call.
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), 0.0) << e.name << ": the first call after the first draw returns 0";
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), e.before) << e.name;
    set_inputs(inputs_after);
    rmi.gauge.update();
    // The callback computes from the new inputs during this draw but still hands out what it
    // stored during the last one.
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), e.before) << e.name << ": still the previous call's value";
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), e.after) << e.name;
}

TEST_P(rmi_lagging_element, first_draw_resets_a_word_computed_before_it)
{
    const lagging_element& e = GetParam();
    set_inputs(inputs_before);
    rmi.gauge.update();
    // The result is dropped: this call only fills the word, and the next one returns it.
    call_callback(e.element);
    // Fatal, because the check for 0 after the draw proves a reset only if the word held something
    // else before. All four expected values are nonzero for this reason.
    ASSERT_EQ(call_callback(e.element), e.before) << e.name << ": the word was computed before the first draw";
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), 0.0) << e.name << ": the first draw set the word back to 0";
    rmi.gauge.draw();
    EXPECT_EQ(shown(e.element), e.before) << e.name;
}

// The last argument builds the test names from the element names, which therefore have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(elements, rmi_lagging_element,
                         ::testing::Values(lagging_element{"compass_card", compass_card, 11.0, 351.0},
                                           lagging_element{"course_pointer", course_pointer, 20.0, 340.0},
                                           lagging_element{"heading_marker", heading_marker, 40.0, 10.0},
                                           lagging_element{"distance_flag", distance_flag, 1.0, 0.0}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The host calls the sprite's x and y before its rotation; both recompute the
// bar's angle, so the rotation is current within the same draw.
TEST_F(rmi_gauge, deviation_bar_rotation_shows_the_angle_its_sibling_callbacks_just_computed)
{
    set_inputs(inputs_before);
    rmi.gauge.update();
    rmi.gauge.draw();
    EXPECT_EQ(shown(deviation_bar, sprite_rotation), 20.0) << "the first draw already shows the computed angle";
    set_inputs(inputs_after);
    rmi.gauge.update();
    rmi.gauge.draw();
    EXPECT_EQ(shown(deviation_bar, sprite_rotation), 340.0);
}

// Called on its own, the rotation runs one call behind; either offset
// callback recomputes the angle the rotation then returns.
TEST_F(rmi_gauge, each_sprite_callback_recomputes_the_bar_angle)
{
    auto* bar = reinterpret_cast<ELEMENT_SPRITE*>(element_record(deviation_bar));
    const struct {
        const char* name;
        element_value_callback callback;
    } recomputers[] = {{"rotation", bar->callback_rotation}, {"x", bar->callback_x}, {"y", bar->callback_y}};
    for (const auto& recomputer : recomputers) {
        set_inputs(inputs_before);
        rmi.gauge.update();
        // This draw puts the stored angle back to 20. Without it the 340 left by the previous
        // round would satisfy the check below, even if the callback under test did nothing.
        rmi.gauge.draw();
        set_inputs(inputs_after);
        rmi.gauge.update();
        // The variable list now holds the second inputs, so this call stores 350 - 10 + 360 - 360
        // = 340, whatever it returns itself.
        recomputer.callback(&bar->header);
        EXPECT_EQ(bar->callback_rotation(&bar->header), 340.0) << "after the " << recomputer.name << " callback";
    }
    // The last round left 340 stored. Going back to the first inputs without calling an offset
    // callback makes the delay visible: the first rotation call returns 340 and stores 20, the
    // second returns 20.
    set_inputs(inputs_before);
    rmi.gauge.update();
    EXPECT_EQ(bar->callback_rotation(&bar->header), 340.0) << "alone: the angle of its previous call";
    EXPECT_EQ(bar->callback_rotation(&bar->header), 20.0);
}

TEST_F(rmi_gauge, deviation_bar_offsets_and_aircraft_symbol_pass_their_own_sources_through)
{
    set_inputs(inputs_before);
    // Set apart from the other inputs because the deflection is not one of the fields of
    // rmi_inputs.
    host().set_variable(deflection_token, 63.5);
    rmi.gauge.update();
    rmi.gauge.draw();
    EXPECT_EQ(shown(deviation_bar, sprite_x), 63.5) << "token 40, unchanged and not narrowed";
    EXPECT_EQ(shown(deviation_bar, sprite_y), 0.0) << "no vertical source";
    EXPECT_EQ(shown(aircraft_symbol), 0.0) << "no source: the symbol stands as drawn";
    // 63.5 fits a 32-bit float exactly, but this number would narrow to -127, so it shows that the
    // value stays a double. No update follows, which shows that the draw alone is enough.
    host().set_variable(deflection_token, -127.000000001);
    rmi.gauge.draw();
    EXPECT_EQ(shown(deviation_bar, sprite_x), -127.000000001) << "refreshed by the host at the draw";
}

// One step: the distance the host reports, then an update and two draws.
struct distance_step {
    double distance;
    bool hidden;       // the MILES text at the first draw after the update
    const char* text;  // its text then, or null where the platform spells it
    double flag;       // the distance flag at the second draw
};

// The steps run in order on one gauge, so what a step leaves behind is the starting point of the
// next.
struct distance_case {
    const char* name;
    std::vector<distance_step> steps;
};

void PrintTo(const distance_case& c, std::ostream* out)
{
    *out << c.name;
}

class rmi_distance : public rmi_gauge, public ::testing::WithParamInterface<distance_case> {};

TEST_P(rmi_distance, miles_text_visibility_and_flag_follow_the_distance)
{
    int step_number = 0;
    for (const distance_step& step : GetParam().steps) {
        ++step_number;
        host().set_variable(distance_token, step.distance);
        rmi.gauge.update();
        // One draw is enough for the text, which is formatted from its own source during the draw;
        // the flag waits for the second draw below.
        rmi.gauge.draw();
        const standin::element_state& text = rmi.gauge.element(distance_text);
        EXPECT_EQ(text.hidden, step.hidden) << "step " << step_number << ", distance " << step.distance;
        // Platforms spell a NaN differently, so for those steps only the visibility and the flag
        // are compared.
        if (step.text != nullptr) {
            EXPECT_EQ(text.text, step.text) << "step " << step_number;
        }
        EXPECT_EQ(text.values.at(0), 0.0) << "the formatter returns 0";
        EXPECT_FALSE(text.text_overran);
        // The flag returns the result of its previous call, so it shows this step's distance only
        // now.
        rmi.gauge.draw();
        EXPECT_EQ(shown(distance_flag), step.flag) << "step " << step_number << ", distance " << step.distance;
        EXPECT_EQ(rmi.gauge.element(distance_text).hidden, step.hidden) << "a draw alone changes nothing";
    }
}

// A negative distance hides the text, a positive one shows it, and zero or NaN leaves it as it
// was, so those cases come after both states. The flag wants exactly -1 after narrowing:
// -1.0000001 and -0.9999999 remain distinct from -1 as floats, and neither raises it although both
// print as -1.0. The largest case needs 42 characters and a terminator.
INSTANTIATE_TEST_SUITE_P(
    sequences, rmi_distance,
    ::testing::Values(
        distance_case{"minus_one_hides_and_flags", {{-1.0, true, "-1.0", 1}}},
        distance_case{"minus_half_hides_without_flag", {{-0.5, true, "-0.5", 0}}},
        distance_case{"zero_from_the_start_shows", {{0.0, false, "0.0", 0}}},
        distance_case{"positive_shows", {{12.3, false, "12.3", 0}}},
        distance_case{"minus_one_then_zero_stays_hidden", {{-1.0, true, "-1.0", 1}, {0.0, true, "0.0", 0}}},
        distance_case{"zero_keeps_shown_after_positive", {{5.0, false, "5.0", 0}, {0.0, false, "0.0", 0}}},
        distance_case{"hidden_then_shown_again", {{-1.0, true, "-1.0", 1}, {5.0, false, "5.0", 0}}},
        distance_case{"positive_then_negative_hides", {{5.0, false, "5.0", 0}, {-0.5, true, "-0.5", 0}}},
        distance_case{"nan_keeps_hidden", {{-1.0, true, "-1.0", 1}, {nan, true, nullptr, 0}}},
        distance_case{"nan_keeps_shown", {{5.0, false, "5.0", 0}, {nan, false, nullptr, 0}}},
        distance_case{"flag_needs_exactly_minus_one", {{-1.0000001, true, "-1.0", 0}, {-0.9999999, true, "-1.0", 0}}},
        // 123.45 narrows to 123.4499969..., which rounds down.
        distance_case{"narrowed_before_formatting", {{123.45, false, "123.4", 0}}},
        distance_case{"infinite_distance_shows_without_overrun", {{1e300, false, "inf", 0}, {-1e300, true, "-inf", 0}}},
        distance_case{"largest_float_fits_the_buffer",
                      {{-3.4e38, true, "-339999995214436424907732413799364296704.0", 0}}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The hide bit follows the variable list (refreshed at the update), the text
// the element's own source (refreshed by the host at the draw).
TEST_F(rmi_gauge, miles_visibility_follows_the_variable_list_and_text_its_own_source)
{
    host().set_variable(distance_token, 5.0);
    rmi.gauge.update();
    // No update follows this change: the variable list still holds 5.0 and keeps the text visible,
    // while the draw fetches -1.0 for the text itself.
    host().set_variable(distance_token, -1.0);
    rmi.gauge.draw();
    EXPECT_FALSE(rmi.gauge.element(distance_text).hidden);
    EXPECT_EQ(rmi.gauge.element(distance_text).text, "-1.0");
}

struct course_text_case {
    double course;
    const char* text;
};

void PrintTo(const course_text_case& c, std::ostream* out)
{
    *out << "course " << c.course;
}

class rmi_course_text : public rmi_gauge, public ::testing::WithParamInterface<course_text_case> {};

TEST_P(rmi_course_text, shows_the_narrowed_course_in_whole_degrees)
{
    host().set_variable(course_token, GetParam().course);
    // No update is needed, because the course text reads its own source, which the host refreshes
    // at the draw.
    rmi.gauge.draw();
    const standin::element_state& text = rmi.gauge.element(course_text);
    EXPECT_EQ(text.text, GetParam().text) << "course " << GetParam().course;
    EXPECT_FALSE(text.hidden) << "the COURSE text never hides";
    EXPECT_EQ(text.values.at(0), 0.0);
}

// Rounding goes to the nearest degree, so 359.7 reads "360" and is not wrapped to 0. Between 2^24
// and 2^25 a 32-bit float holds only even numbers, so a text made from the unnarrowed value would
// end in 17.
INSTANTIATE_TEST_SUITE_P(cases, rmi_course_text,
                         ::testing::Values(course_text_case{359.7, "360"}, course_text_case{45, "45"},
                                           course_text_case{0, "0"}, course_text_case{359.4, "359"},
                                           // Narrowing moves 16777217.4 to 16777218 before it is formatted.
                                           course_text_case{16777217.4, "16777218"},
                                           course_text_case{-1e300, "-inf"}));

TEST_F(rmi_gauge, course_text_ignores_a_negative_distance)
{
    // The same distance has to hide one text and leave the other, so both are checked after a
    // single draw.
    host().set_variable(distance_token, -1.0);
    host().set_variable(course_token, 90);
    rmi.gauge.update();
    rmi.gauge.draw();
    EXPECT_FALSE(rmi.gauge.element(course_text).hidden);
    EXPECT_TRUE(rmi.gauge.element(distance_text).hidden);
}

// Points inside and just outside the knob halves.
struct knob_click {
    int32_t x;
    int32_t y;
    int expected_event;  // 0: no area, no event
};

void PrintTo(const knob_click& c, std::ostream* out)
{
    *out << "click (" << c.x << ", " << c.y << ")";
}

class rmi_knob_click : public rmi_gauge, public ::testing::WithParamInterface<knob_click> {};

TEST_P(rmi_knob_click, sends_the_event_of_the_half_it_lands_on)
{
    const knob_click& c = GetParam();
    standin::click_result result = rmi.gauge.click(c.x, c.y);
    // A miss has to yield no area and no event; the rest of the checks would have nothing to look
    // at, so the test returns early.
    if (c.expected_event == 0) {
        EXPECT_EQ(result.hit.area, nullptr) << "(" << c.x << ", " << c.y << ")";
        EXPECT_TRUE(result.key_events.empty());
        return;
    }
    // Fatal, because the next lines read the first event and an empty list has none.
    ASSERT_EQ(result.key_events.size(), 1u) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(result.key_events[0].key_event, static_cast<uint32_t>(c.expected_event));
    EXPECT_EQ(result.key_events[0].value, 0u);
    EXPECT_EQ(result.handler_result, 0);
    EXPECT_EQ(result.hit.tooltip, "Autopilot Heading Selector");
}

// The points come in threes: two inside a half, near opposite corners, and one just past its right
// edge. For the first half x = 259 still hits and 260 misses, and 260 also lies in the gap before
// the second half, which is hit at 268. The last point is the centre of the display, away from the
// knobs.
INSTANTIATE_TEST_SUITE_P(
    points, rmi_knob_click,
    ::testing::Values(knob_click{236, 242, 65662}, knob_click{259, 290, 65662}, knob_click{260, 260, 0},
                      knob_click{268, 242, 65663}, knob_click{295, 289, 65663}, knob_click{296, 260, 0},
                      knob_click{0, 240, 65880}, knob_click{21, 292, 65880}, knob_click{22, 260, 0},
                      knob_click{30, 239, 65879}, knob_click{57, 293, 65879}, knob_click{58, 260, 0},
                      knob_click{158, 166, 0}));

TEST_F(rmi_gauge, knob_halves_send_their_events_in_click_order_and_change_nothing_drawn)
{
    set_inputs(inputs_before);
    rmi.gauge.update();
    rmi.gauge.draw();
    // After the second draw the delayed words have settled. With one draw less, the draw after the
    // clicks would change the needles by itself and the comparison would fail.
    rmi.gauge.draw();
    // Held as a copy, not a reference, because the list is filled again by the later draw and
    // would then be compared with itself.
    const auto before = rmi.gauge.elements();
    // CRS decrease, CRS increase, HDG decrease, HDG increase: on the HDG knob
    // the increase event is the lower number.
    const PIXPOINT knob_centres[] = {{248, 266}, {282, 266}, {11, 266}, {44, 266}};
    for (const PIXPOINT& centre : knob_centres) {
        EXPECT_EQ(rmi.gauge.click(centre.x, centre.y).handler_result, 0);
    }
    // The host's log gathers the events of all four clicks, so it checks their order as well as
    // their number.
    const auto& log = host().key_events();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].key_event, 65662u);
    EXPECT_EQ(log[1].key_event, 65663u);
    EXPECT_EQ(log[2].key_event, 65880u);
    EXPECT_EQ(log[3].key_event, 65879u);
    for (const auto& event : log) {
        EXPECT_EQ(event.value, 0u);
    }
    // A new draw is needed, since the recorded states change only when the callbacks run.
    rmi.gauge.draw();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rmi.gauge.element(i).values, before[i].values) << "element " << i;
        EXPECT_EQ(rmi.gauge.element(i).text, before[i].text) << "element " << i;
    }
}

// The calibration tables make a needle value a clockwise turn in degrees.
TEST_F(rmi_gauge, needle_values_are_degrees_clockwise)
{
    for (size_t element : {compass_card, course_pointer, aircraft_symbol, heading_marker}) {
        const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(element_record(element));
        // The tables have points only at 0 and 180, so values above 180 test how the turn carries
        // on past the last point. 380 is included because a single wrap can leave an angle above
        // 360, and it has to come out as 380, not 20.
        for (double value : {0.0, 90.0, 180.0, 271.0, 360.0, 380.0}) {
            EXPECT_NEAR(render::needle_rotation_degrees(needle, value), value, 1e-9)
                << "element " << element << ", value " << value;
        }
    }
}

}  // namespace
