// Landing gear panel: three gear lamps (off, red, green), a two-position
// handle moved by clicks on its knob, and the automatic gear event sent at
// every update while its rule holds. All comparisons are on the host's
// 64-bit values; a value that is not a number fails every one of them.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_Landing_Gear";

namespace {

constexpr uint32_t gear_handle_event = 65570;
constexpr uint32_t automatic_gear_event = 65751;

constexpr double gear_range_end = 16383;
constexpr double side_lamp_green_above = 16380;
constexpr double automatic_rule_below = 4200;

MODULE_VAR gear_variables[] = {module_var(332), module_var(333), module_var(334),
                               module_var(14),  module_var(331), module_var(60)};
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
    if (top_lamp_source.value < automatic_rule_below && automatic_rule_switch.value == 1) {
        send_key_event(automatic_gear_event);
    }
}

FAILURE_RECORD panel_failures[1];
FAILURE_RECORD top_lamp_failures[1];
FAILURE_RECORD right_lamp_failures[1];
FAILURE_RECORD left_lamp_failures[1];
FAILURE_RECORD handle_failures[1];

extern ELEMENT_ICON top_lamp_icon;
extern ELEMENT_ICON right_lamp_icon;
extern ELEMENT_ICON left_lamp_icon;
extern ELEMENT_ICON handle_icon;

ELEMENT_HEADER* panel_next[] = {&top_lamp_icon.header, nullptr};
ELEMENT_HEADER* top_lamp_next[] = {&right_lamp_icon.header, nullptr};
ELEMENT_HEADER* right_lamp_next[] = {&left_lamp_icon.header, nullptr};
ELEMENT_HEADER* left_lamp_next[] = {&handle_icon.header, nullptr};

constexpr int32_t icon_mode = 3;

ELEMENT_STATIC_IMAGE gear_panel = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1700, {0, 0}, {0, 0}, panel_next, panel_failures, DRAW_FLAGS_PLAIN)};

ELEMENT_ICON top_lamp_icon = {
    .header = element_header(ELEMENT_TYPE_ICON, 0x1500, {135, 51}, {0, 0}, top_lamp_next, top_lamp_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .mode = icon_mode,
    .icon_count = 3,
    .callback = top_lamp_state,
};

ELEMENT_ICON right_lamp_icon = {
    .header = element_header(ELEMENT_TYPE_ICON, 0x2000, {213, 102}, {0, 0}, right_lamp_next, right_lamp_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .mode = icon_mode,
    .icon_count = 3,
    .callback = right_lamp_state,
};

ELEMENT_ICON left_lamp_icon = {
    .header = element_header(ELEMENT_TYPE_ICON, 0x2100, {62, 91}, {0, 0}, left_lamp_next, left_lamp_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .mode = icon_mode,
    .icon_count = 3,
    .callback = left_lamp_state,
};

ELEMENT_ICON handle_icon = {
    .header =
        element_header(ELEMENT_TYPE_ICON, 0x2200, {1, 1}, {0, 0}, nullptr, handle_failures, DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .mode = icon_mode,
    .icon_count = 2,
    .callback = gear_handle_frame,
};

const gauge_state_word gear_state_words[] = {{&top_lamp, 0}, {&left_lamp, 0}, {&right_lamp, 0}, {&handle_down, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&gear_panel.header};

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
    .variable_count = sizeof gear_variables / sizeof gear_variables[0],
    .state_words = gear_state_words,
    .state_word_count = sizeof gear_state_words / sizeof gear_state_words[0],
    .update_logic = apply_automatic_gear_rule,
};
