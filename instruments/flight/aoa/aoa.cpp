// Angle-of-attack indicator: one needle over a dial printed counter-clockwise
// from 0 to 30. The needle's table rises clockwise, so the needle is handed
// 30 minus the reading, and it runs one call behind its variable.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_AOA";

namespace {

MODULE_VAR aoa_variables[] = {module_var(349)};
const MODULE_VAR& angle_of_attack = aoa_variables[0];

float aoa_reading;
float aoa_needle;

// Hands over the needle value of the previous call, then computes the next
// one. Unlimited: a reading off the scale points off the table.
double GAUGE_CALL aoa_needle_value(ELEMENT_HEADER*)
{
    const float previous = aoa_needle;
    aoa_reading = narrow((32767.0 - angle_of_attack.value) / 650.0);
    aoa_needle = narrow(30.0f - aoa_reading);
    return previous;
}

// Needle value 0 points at the printed 30, 30 at the printed 0.
NONLINEARITY aoa_needle_calibration[] = {
    {{84, 84}, 0, 0},
    {{195, 84}, 10, 0},
    {{196, 192}, 20, 0},
    {{85, 194}, 30, 0},
};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD needle_failures[1];

extern ELEMENT_NEEDLE needle;
ELEMENT_HEADER* dial_next[] = {&needle.header, nullptr};

ELEMENT_STATIC_IMAGE dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1500, {140, 142}, {12, 15}, nullptr, needle_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(0),
    .calibration = aoa_needle_calibration,
    .calibration_count = sizeof aoa_needle_calibration / sizeof aoa_needle_calibration[0],
    .callback = aoa_needle_value,
};

const gauge_state_word aoa_state_words[] = {{&aoa_reading, 0}, {&aoa_needle, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&dial.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("AoA"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = aoa_variables,
    .variable_count = 1,
    .state_words = aoa_state_words,
    .state_word_count = 2,
};
