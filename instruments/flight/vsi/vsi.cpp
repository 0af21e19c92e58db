// Vertical speed indicator: one needle over a dial in thousands of feet per
// minute, zero at 9 o'clock, climb on the upper arc.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_VSI";

namespace {

MODULE_VAR vertical_speed_variables[] = {module_var(65)};
const MODULE_VAR& vertical_speed = vertical_speed_variables[0];

float vsi_value;

// Scaled to the dial and held at the ends of the calibration table, so the
// needle never passes the 6 marks although the dial is graduated to 10.
double GAUGE_CALL vsi_needle_value(ELEMENT_HEADER*)
{
    vsi_value = narrow(vertical_speed.value * 0.7874);
    if (vsi_value > 6000.0f) {
        vsi_value = 6000.0f;
    }
    if (vsi_value < -6000.0f) {
        vsi_value = -6000.0f;
    }
    return vsi_value;
}

NONLINEARITY vsi_needle_calibration[] = {
    {{181, 169}, -6000, 0}, {{157, 184}, -4000, 0}, {{132, 191}, -3000, 0}, {{101, 185}, -2000, 0},
    {{70, 159}, -1000, 0},  {{56, 116}, 0, 0},      {{55, 52}, 1000, 0},    {{100, 49}, 2000, 0},
    {{132, 46}, 3000, 0},   {{157, 54}, 4000, 0},   {{182, 71}, 6000, 0},
};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD needle_failures[1];

extern ELEMENT_NEEDLE vsi_needle;
ELEMENT_HEADER* dial_next[] = {&vsi_needle.header, nullptr};

ELEMENT_STATIC_IMAGE vsi_dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1300, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE vsi_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1400, {128, 120}, {27, 9}, nullptr, needle_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .calibration = vsi_needle_calibration,
    .calibration_count = sizeof vsi_needle_calibration / sizeof vsi_needle_calibration[0],
    .callback = vsi_needle_value,
};

const gauge_state_word vsi_state_words[] = {{&vsi_value, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&vsi_dial.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("Vertical Speed"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = vertical_speed_variables,
    .variable_count = 1,
    .state_words = vsi_state_words,
    .state_word_count = 1,
};
