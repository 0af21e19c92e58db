// Landing gear panel: three gear lamps (off, red, green), a two-position
// handle moved by clicks on its knob, and the automatic gear event sent at
// every update while its rule holds. All comparisons are on the host's
// 64-bit values; a value that is not a number fails every one of them.
#include "gauge_definition.h"
#include "landing_gear_inputs.h"

const char instrument_gauge_name[] = "ZEL2_Landing_Gear";

namespace {

constexpr uint32_t gear_handle_event = 65570;
constexpr uint32_t automatic_gear_event = 65751;

using namespace landing_gear;

MODULE_VAR gear_variables[] = {module_var(top_lamp_token),   module_var(left_lamp_token),
                               module_var(right_lamp_token), module_var(automatic_rule_switch_token),
                               module_var(handle_token),     module_var(handle_up_permit_token)};
const MODULE_VAR& top_lamp_source = gear_variables[0];
const MODULE_VAR& left_lamp_source = gear_variables[1];
const MODULE_VAR& right_lamp_source = gear_variables[2];
const MODULE_VAR& automatic_rule_switch = gear_variables[3];
const MODULE_VAR& handle_source = gear_variables[4];
const MODULE_VAR& handle_up_permit = gear_variables[5];

// Frames: 0 off, 1 red, 2 green. The handle: 0 up, 1 down.
int32_t top_lamp;
int32_t left_lamp;
int32_t right_lamp;
int32_t handle_down;

// Green only at the very end of the range; above it the lamp keeps its frame.
double GAUGE_CALL top_lamp_state(ELEMENT_HEADER*)
{
    const double v = top_lamp_source.value;
    if (v == 0) {
        top_lamp = 0;
    }
    if (v > 0 && v < gear_range_end) {
        top_lamp = 1;
    }
    if (v == gear_range_end) {
        top_lamp = 2;
    }
    return top_lamp;
}

// The side lamps turn green anywhere above 16380; below 0 they keep their frame.
int32_t side_lamp_frame(int32_t& lamp, double v)
{
    if (v == 0) {
        lamp = 0;
    }
    if (v > 0 && v <= side_lamp_green_above) {
        lamp = 1;
    }
    if (v > side_lamp_green_above) {
        lamp = 2;
    }
    return lamp;
}

double GAUGE_CALL left_lamp_state(ELEMENT_HEADER*)
{
    return side_lamp_frame(left_lamp, left_lamp_source.value);
}

double GAUGE_CALL right_lamp_state(ELEMENT_HEADER*)
{
    return side_lamp_frame(right_lamp, right_lamp_source.value);
}

// The picture runs one call behind: it shows the position as it stood on
// entry, and the variable, at either end of its range, moves it for the next.
double GAUGE_CALL gear_handle_frame(ELEMENT_HEADER*)
{
    const int32_t shown = handle_down;
    if (handle_source.value == 0) {
        handle_down = 0;
    }
    if (handle_source.value == gear_range_end) {
        handle_down = 1;
    }
    return shown;
}

// Raising the gear also needs variable 60 at exactly 0.
int32_t GAUGE_CALL gear_handle_up(PIXPOINT*, uint32_t)
{
    if (handle_down == 1 && handle_up_permit.value == 0) {
        send_key_event(gear_handle_event);
        handle_down = 0;
    }
    return 0;
}

int32_t GAUGE_CALL gear_handle_down(PIXPOINT*, uint32_t)
{
    if (handle_down == 0) {
        send_key_event(gear_handle_event);
        handle_down = 1;
    }
    return 0;
}

// No memory: sent again at every update while the rule holds.
void apply_automatic_gear_rule()
{
    if (top_lamp_source.value < automatic_rule_below && automatic_rule_switch.value == automatic_rule_switch_on) {
        send_key_event(automatic_gear_event);
    }
}

// Lamp frames: off, red, green. Handle frames: up, down.
constexpr int32_t lamp_frames = 3;
constexpr int32_t handle_frames = 2;

constinit element_chain gear_chain{
    static_image({.bitmap_id = 0x1700, .draw_flags = DRAW_FLAGS_PLAIN}),
    icon({.bitmap_id = 0x1500,
          .position = {135, 51},
          .draw_flags = DRAW_FLAGS_FILTERED,
          .frames = lamp_frames,
          .callback = top_lamp_state}),
    icon({.bitmap_id = 0x2000,
          .position = {213, 102},
          .draw_flags = DRAW_FLAGS_FILTERED,
          .frames = lamp_frames,
          .callback = right_lamp_state}),
    icon({.bitmap_id = 0x2100,
          .position = {62, 91},
          .draw_flags = DRAW_FLAGS_FILTERED,
          .frames = lamp_frames,
          .callback = left_lamp_state}),
    icon({.bitmap_id = 0x2200,
          .position = {1, 1},
          .draw_flags = DRAW_FLAGS_FILTERED,
          .frames = handle_frames,
          .callback = gear_handle_frame}),
};

const gauge_state_word gear_state_words[] = {{&top_lamp, 0}, {&left_lamp, 0}, {&right_lamp, 0}, {&handle_down, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {gear_chain.root()};

// Area 1 is the knob in its down position, area 2 the knob in its up
// position; both are live whatever the handle shows.
MOUSERECT instrument_mouse_list[] = {
    mouse_parent(),
    mouse_tooltip("Gear Handle"),
    mouse_area({35, 262, 111, 144}, CURSOR_UP_ARROW, gear_handle_up),
    mouse_area({53, 155, 107, 101}, CURSOR_DOWN_ARROW, gear_handle_down),
    mouse_end_parent(),
    mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = gear_variables,
    .state_words = gear_state_words,
    .update_logic = apply_automatic_gear_rule,
};
