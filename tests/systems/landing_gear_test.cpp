// The landing gear panel: lamps from variables 332, 333 and 334, the handle
// one call behind variable 331 and moved by clicks, and the automatic gear
// event at every update while variable 332 is below 4200 and 14 is 1.
#include "declared_elements.h"
#include "test_support.h"

#include <limits>
#include <tuple>
#include <vector>

using namespace test_support;

namespace {

// Positions in the element chain, where 0 is the panel. The right lamp comes before the left one,
// while their variables run the other way: 333 is the left lamp and 334 the right.
constexpr size_t top_lamp = 1;
constexpr size_t right_lamp = 2;
constexpr size_t left_lamp = 3;
constexpr size_t handle = 4;

constexpr uint32_t gear_handle_event = 65570;
constexpr uint32_t automatic_gear_event = 65751;

// Points inside the two areas: area 1 is the knob down (raises the gear),
// area 2 the knob up (lowers it). Corners included, the boxes are exclusive
// at width and height.
const PIXPOINT raise_points[] = {{90, 330}, {35, 262}, {145, 405}};
// The last corner again follows from the box: it starts at 53, 155 and spans 107 by 101, which
// ends at 53 + 107 - 1 = 159 and 155 + 101 - 1 = 255.
const PIXPOINT lower_points[] = {{100, 200}, {53, 155}, {159, 255}};

// Compares false with every number, so it shows what the gauge does when none of its range
// conditions holds.
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The gauge is installed and initialised by the time a test body starts, but has been neither
// updated nor drawn. Tests that depend on the handle therefore draw once first, to get past the
// reset that the first draw performs.
class landing_gear : public host_test {
protected:
    running_gauge running{module_file("ZEL2_Landing_Gear")};

    // Runs before the members are destroyed, so the gauge is killed while its module is still
    // loaded and the scratch directory of the base class still exists. Tests must not kill the
    // gauge themselves.
    ~landing_gear() override { running.gauge.kill(); }

    double frame_after_update(size_t element)
    {
        running.gauge.update();
        running.gauge.draw();
        return running.gauge.element(element).values.at(0);
    }

    // Leaves out the update, so the gauge works with the variables as the last update fetched
    // them. The handle tests use it to look at single draws.
    double frame_drawn(size_t element)
    {
        running.gauge.draw();
        return running.gauge.element(element).values.at(0);
    }

    // Puts the handle down through variable 331 and leaves 331 mid-range,
    // where it moves the handle no more; the key events so far are cleared.
    void handle_put_down()
    {
        // Exactly 16383 is the value that puts the handle down. The draw after the update is what
        // moves it, so 331 must not change before that draw. The caller has already drawn once,
        // which keeps the first-draw reset from interfering.
        host().set_variable(331, 16383);
        running.gauge.update();
        running.gauge.draw();
        // Left at 16383, the variable would put the handle down again at the next draw and so
        // cancel any click that raises it.
        host().set_variable(331, 8000);
        running.gauge.update();
        running.gauge.draw();
        host().clear_key_events();
    }

    // The handle word, read through two draws with 331 mid-range.
    double handle_position()
    {
        // A value at neither end keeps the draw from moving the handle, so the frame is the
        // position the clicks left. With 331 at 0, for example, a later draw would show the handle
        // up whatever had been clicked.
        host().set_variable(331, 8000);
        running.gauge.update();
        running.gauge.draw();
        return running.gauge.element(handle).values.at(0);
    }
};

TEST_F(landing_gear, declares_panel_three_lamps_and_handle)
{
    // The last number in each icon row is its count of frames: three for a lamp, being off, red
    // and green, and two for the handle, up and down.
    expect_declared_chain(running.gauge.chain(),
                          {
                              {ELEMENT_TYPE_STATIC_IMAGE, 0x1700, {0, 0}, {0, 0}, DRAW_FLAGS_PLAIN},
                              {ELEMENT_TYPE_ICON, 0x1500, {135, 51}, {0, 0}, DRAW_FLAGS_FILTERED, 0, {}, 3},
                              {ELEMENT_TYPE_ICON, 0x2000, {213, 102}, {0, 0}, DRAW_FLAGS_FILTERED, 0, {}, 3},
                              {ELEMENT_TYPE_ICON, 0x2100, {62, 91}, {0, 0}, DRAW_FLAGS_FILTERED, 0, {}, 3},
                              {ELEMENT_TYPE_ICON, 0x2200, {1, 1}, {0, 0}, DRAW_FLAGS_FILTERED, 0, {}, 2},
                          });
}

TEST_F(landing_gear, each_update_refreshes_its_six_variables_in_order_and_draws_refresh_none)
{
    running.gauge.update();
    running.gauge.draw();
    running.gauge.update();
    // The order counts as well as the set, since whole lists are compared. The match with exactly
    // two rounds also shows that install and initialise, done by the fixture, look up nothing.
    const std::vector<int32_t> one_update = {332, 333, 334, 14, 331, 60};
    std::vector<int32_t> two_updates = one_update;
    two_updates.insert(two_updates.end(), one_update.begin(), one_update.end());
    EXPECT_EQ(host().looked_up_tokens(), two_updates);
}

// A lamp walks through values one after another; each step is an update and
// a draw, and the frame is what the lamp shows after it.
struct lamp_step {
    double value;
    double frame;
};

// Ties a variable to the lamp it drives. The steps depend on each other: an out-of-range value
// keeps the frame of the step before, so reordering them changes the expected frames.
struct lamp_case {
    const char* name;
    int32_t token;
    size_t element;
    std::vector<lamp_step> steps;
};

// gtest finds this by argument type and uses it to print the parameter; without it a failure would
// show the raw bytes of the structure.
void PrintTo(const lamp_case& c, std::ostream* out)
{
    *out << c.name;
}

class lamp_boundaries : public landing_gear, public ::testing::WithParamInterface<lamp_case> {};

TEST_P(lamp_boundaries, show_off_red_and_green_and_hold_out_of_range)
{
    const lamp_case& lamp = GetParam();
    for (size_t i = 0; i < lamp.steps.size(); ++i) {
        const lamp_step& step = lamp.steps[i];
        host().set_variable(lamp.token, step.value);
        EXPECT_EQ(frame_after_update(lamp.element), step.frame) << "step " << i << ": value " << step.value;
        // Only this lamp's variable is ever set, so the other two must stay off at each step. This
        // catches a lamp wired to the wrong variable.
        for (size_t other : {top_lamp, right_lamp, left_lamp}) {
            if (other != lamp.element) {
                EXPECT_EQ(running.gauge.element(other).values.at(0), 0.0) << "element " << other << " at step " << i;
            }
        }
    }
}

// The top lamp is green only at exactly 16383; the side lamps above 16380.
std::vector<lamp_step> side_lamp_steps()
{
    // A negative value or a NaN holds the last frame, so -5 follows a green, a red and an off step
    // in turn: 20000 gives 2 and -5 keeps 2, 0.5 gives 1 and -5 keeps 1, 0 gives 0 and -5 keeps 0.
    // There is no upper limit, and 16380.5 is already green.
    return {{0, 0},     {1, 1},    {16380, 1}, {16381, 2}, {16380, 1}, {16382, 2}, {16383, 2}, {0, 0},
            {20000, 2}, {-5, 2},   {0.5, 1},   {-5, 1},    {not_a_number, 1}, {16380.5, 2}, {0, 0}, {-5, 0}};
}

// Unlike the side lamps, the top one holds its frame above 16383. The value 20000 comes after
// green, red and off to prove it: it shows 2, then 1, then 0. Likewise 16383.5 after 8000 stays at
// 1, and only an exact 16383 turns the lamp green.
INSTANTIATE_TEST_SUITE_P(
    lamps, lamp_boundaries,
    ::testing::Values(lamp_case{"top",
                                332,
                                top_lamp,
                                {{0, 0}, {1, 1}, {16380, 1}, {16381, 1}, {16382, 1}, {16383, 2}, {20000, 2}, {-5, 2},
                                 {8000, 1}, {20000, 1}, {16383.5, 1}, {16383, 2}, {not_a_number, 2}, {0, 0}, {-5, 0},
                                 {20000, 0}}},
                      lamp_case{"left", 333, left_lamp, side_lamp_steps()},
                      lamp_case{"right", 334, right_lamp, side_lamp_steps()}));

TEST_F(landing_gear, lamps_read_the_variables_refreshed_at_the_last_update)
{
    host().set_variable(332, 16383);
    host().set_variable(333, 16382);
    host().set_variable(334, 16382);
    // The three variables are set in the host but not yet fetched by the gauge, so a draw alone
    // still shows the lamp off.
    EXPECT_EQ(frame_drawn(top_lamp), 0.0) << "no update yet";
    running.gauge.update();
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(top_lamp).values.at(0), 2.0);
    EXPECT_EQ(running.gauge.element(left_lamp).values.at(0), 2.0);
    EXPECT_EQ(running.gauge.element(right_lamp).values.at(0), 2.0);
    host().set_variable(332, 16382);
    EXPECT_EQ(frame_after_update(top_lamp), 1.0) << "16382: top red while the side lamps are green";
    EXPECT_EQ(running.gauge.element(left_lamp).values.at(0), 2.0);
}

TEST_F(landing_gear, handle_runs_one_call_behind_variable_331)
{
    // Spends the first-draw reset, so that the frames below depend on variable 331 alone.
    running.gauge.draw();
    host().set_variable(331, 16383);
    running.gauge.update();
    // A draw reports the position first and applies 331 afterwards. With 16383 fetched, this draw
    // returns the old 0 and moves the handle, and the next one returns 1.
    EXPECT_EQ(frame_drawn(handle), 0.0) << "shows the position on entry";
    EXPECT_EQ(frame_drawn(handle), 1.0) << "the next call shows the change";
    host().set_variable(331, 8000);
    running.gauge.update();
    EXPECT_EQ(frame_drawn(handle), 1.0) << "mid-range leaves the handle where it was";
    EXPECT_EQ(frame_drawn(handle), 1.0);
    host().set_variable(331, 0);
    running.gauge.update();
    EXPECT_EQ(frame_drawn(handle), 1.0);
    EXPECT_EQ(frame_drawn(handle), 0.0);
    // Values next to the two ends, and a NaN: only an exact 16383 puts the handle down, so with
    // the handle up each of them must leave it at 0. Two draws are needed because a change would
    // show only in the second.
    for (double off_end : {16382.0, 16384.0, -1.0, not_a_number}) {
        host().set_variable(331, off_end);
        running.gauge.update();
        EXPECT_EQ(frame_drawn(handle), 0.0) << off_end;
        EXPECT_EQ(frame_drawn(handle), 0.0) << off_end;
    }
    EXPECT_TRUE(host().key_events().empty()) << "the handle's variable sends nothing";
}

TEST_F(landing_gear, variable_331_overrules_a_click_at_the_next_call)
{
    running.gauge.draw();
    host().set_variable(331, 0);
    running.gauge.update();
    // Clicked after the update, with 0 already fetched. The click sets the handle to 1, the next
    // draw shows that 1 and then applies the 0, and the draw after it shows 0.
    running.gauge.click(lower_points[0].x, lower_points[0].y);
    EXPECT_EQ(frame_drawn(handle), 1.0) << "the click shows at once";
    EXPECT_EQ(frame_drawn(handle), 0.0) << "then 331 at 0 puts the handle back up";
}

TEST_F(landing_gear, a_click_before_the_first_draw_is_undone_by_its_reset)
{
    running.gauge.click(lower_points[0].x, lower_points[0].y);
    // The reset takes back the handle's movement but not the key event, which was sent at the
    // moment of the click.
    EXPECT_EQ(host().key_events().size(), 1u);
    EXPECT_EQ(handle_position(), 0.0);
}

// A click with the handle at a given position and variable 60 at a value.
struct click_case {
    bool handle_down;
    double v60;
    bool raise;  // area 1 (raise) or area 2 (lower)
    // Whether the first click sends the gear handle event.
    bool sends;
    double handle_after;
};

void PrintTo(const click_case& c, std::ostream* out)
{
    *out << (c.raise ? "raise" : "lower") << " with the handle " << (c.handle_down ? "down" : "up") << ", V60 "
         << c.v60;
}

// Pairs one rule with one point, so a failure names both the rule and the place of the click.
class handle_clicks : public landing_gear, public ::testing::WithParamInterface<std::tuple<click_case, PIXPOINT>> {};

TEST_P(handle_clicks, move_the_handle_and_send_65570_only_when_allowed)
{
    const auto& [rule, point] = GetParam();
    running.gauge.draw();
    if (rule.handle_down) {
        handle_put_down();
    }
    host().set_variable(60, rule.v60);
    // Variable 60 is fetched at updates, so the new value has to pass through one before the
    // click.
    running.gauge.update();
    const standin::click_result first = running.gauge.click(point.x, point.y);
    EXPECT_EQ(first.hit.area_index, rule.raise ? 0 : 1);
    EXPECT_EQ(first.handler_result, 0);
    if (rule.sends) {
        ASSERT_EQ(first.key_events.size(), 1u);
        EXPECT_EQ(first.key_events[0].key_event, gear_handle_event);
        EXPECT_EQ(first.key_events[0].value, 0u);
    } else {
        EXPECT_TRUE(first.key_events.empty());
    }
    // Holds for each rule, for one of two reasons: either the first click has already moved the
    // handle to where this area sends it, or the click was refused and is refused again under the
    // same conditions.
    const standin::click_result second = running.gauge.click(point.x, point.y);
    EXPECT_TRUE(second.key_events.empty()) << "a second click in the same area does nothing";
    EXPECT_EQ(handle_position(), rule.handle_after);
}

// Lowering needs only a handle that is up, whatever variable 60 holds. Raising needs the handle
// down and variable 60 at exactly 0: 1e-300 is refused too, so there is no tolerance, and so is a
// NaN. A refused click leaves the handle where it was.
const click_case click_rules[] = {
    {false, 0, false, true, 1},         {false, 1, false, true, 1},  {false, not_a_number, false, true, 1},
    {true, 0, false, false, 1},         {false, 0, true, false, 0},  {true, 0, true, true, 0},
    {true, 1, true, false, 1},          {true, -1, true, false, 1},  {true, 0.5, true, false, 1},
    {true, 1e-300, true, false, 1},     {true, not_a_number, true, false, 1},
};

std::vector<std::tuple<click_case, PIXPOINT>> click_cases()
{
    std::vector<std::tuple<click_case, PIXPOINT>> cases;
    for (const click_case& rule : click_rules) {
        // A rule is tried at the points of its own area only. With eleven rules and three points
        // in each area this makes 33 cases.
        for (PIXPOINT point : rule.raise ? std::vector<PIXPOINT>(std::begin(raise_points), std::end(raise_points))
                                         : std::vector<PIXPOINT>(std::begin(lower_points), std::end(lower_points))) {
            cases.emplace_back(rule, point);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(rules, handle_clicks, ::testing::ValuesIn(click_cases()));

TEST_F(landing_gear, areas_show_their_cursors_and_the_tooltip_and_nothing_lies_between_or_around_them)
{
    for (PIXPOINT point : raise_points) {
        const standin::mouse_hit hit = running.gauge.hit_test(point.x, point.y);
        EXPECT_EQ(hit.area_index, 0);
        EXPECT_EQ(hit.cursor, CURSOR_UP_ARROW);
        EXPECT_EQ(hit.tooltip, "Gear Handle");
    }
    for (PIXPOINT point : lower_points) {
        const standin::mouse_hit hit = running.gauge.hit_test(point.x, point.y);
        EXPECT_EQ(hit.area_index, 1);
        EXPECT_EQ(hit.cursor, CURSOR_DOWN_ARROW);
        EXPECT_EQ(hit.tooltip, "Gear Handle");
    }
    // The hit tests above ran without any draw, so cursors and tooltips do not depend on one.
    running.gauge.draw();
    // The first point lies in the gap between the areas: the lower area ends at y 255 and the
    // raise area begins at 262. The points at x 160, x 146 and y 406 are one pixel past an edge.
    for (PIXPOINT outside : {PIXPOINT{100, 258}, PIXPOINT{5, 5}, PIXPOINT{160, 200}, PIXPOINT{146, 300},
                             PIXPOINT{90, 406}, PIXPOINT{280, 420}}) {
        const standin::click_result click = running.gauge.click(outside.x, outside.y);
        EXPECT_EQ(click.hit.area, nullptr) << outside.x << ", " << outside.y;
        EXPECT_TRUE(click.hit.tooltip.empty());
        EXPECT_TRUE(click.key_events.empty());
    }
}

// The automatic rule on variables 332 and 14, checked at three updates in a
// row: it keeps no memory and sends at every update while it holds.
struct automatic_case {
    double v332;
    double v14;
    bool sends;
};

void PrintTo(const automatic_case& c, std::ostream* out)
{
    *out << "V332 " << c.v332 << ", V14 " << c.v14;
}

class automatic_gear_rule : public landing_gear, public ::testing::WithParamInterface<automatic_case> {};

TEST_P(automatic_gear_rule, sends_65751_at_every_update_while_it_holds)
{
    host().set_variable(332, GetParam().v332);
    host().set_variable(14, GetParam().v14);
    for (int update = 1; update <= 3; ++update) {
        running.gauge.update();
        // The key events are never cleared here, so their number must equal the number of updates
        // so far, or stay 0 where the rule does not hold.
        ASSERT_EQ(host().key_events().size(), GetParam().sends ? static_cast<size_t>(update) : 0u) << "update " << update;
    }
    for (const standin::key_event_record& event : host().key_events()) {
        EXPECT_EQ(event.key_event, automatic_gear_event);
        EXPECT_EQ(event.value, 0u);
    }
    running.gauge.draw();
    running.gauge.draw();
    EXPECT_EQ(host().key_events().size(), GetParam().sends ? 3u : 0u) << "only updates send it";
}

// Variable 332 must be strictly below 4200 and has no lower limit, so -100 sends as well. Variable
// 14 must be exactly 1; 1.0000001 and 0.9999999 are both refused. A NaN in either one stops the
// event.
INSTANTIATE_TEST_SUITE_P(
    cases, automatic_gear_rule,
    ::testing::Values(automatic_case{4199, 1, true}, automatic_case{4200, 1, false}, automatic_case{4199, 0, false},
                      automatic_case{4199, 2, false}, automatic_case{4199.999, 1, true},
                      automatic_case{4200.001, 1, false}, automatic_case{0, 1, true}, automatic_case{-100, 1, true},
                      automatic_case{16383, 1, false}, automatic_case{4199, 1.0000001, false},
                      automatic_case{4199, 0.9999999, false}, automatic_case{4199, -1, false},
                      automatic_case{not_a_number, 1, false}, automatic_case{4199, not_a_number, false}));

TEST_F(landing_gear, automatic_rule_follows_the_variables_from_update_to_update)
{
    host().set_variable(332, 4199);
    host().set_variable(14, 1);
    running.gauge.update();
    host().set_variable(14, 0);
    running.gauge.update();
    host().set_variable(14, 1);
    host().set_variable(332, 4200);
    running.gauge.update();
    host().set_variable(332, 100);
    running.gauge.update();
    // The first and last updates send. The second finds variable 14 at 0 and the third finds 332
    // at 4200, so each of the two conditions is seen to stop the event alone.
    EXPECT_EQ(host().key_events().size(), 2u);
}

}  // namespace
