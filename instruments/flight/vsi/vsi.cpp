// Vertical speed indicator: one needle over a dial in thousands of feet per
// minute, zero at 9 o'clock, climb on the upper arc.
#include "gauge_definition.h"
#include "vsi_scale.h"

const char instrument_gauge_name[] = "ZEL2_VSI";

namespace {

MODULE_VAR vertical_speed_variables[] = {module_var(65)};
const MODULE_VAR& vertical_speed = vertical_speed_variables[0];

float vsi_value;

// Scaled to the dial and held at the ends of the calibration table.
double GAUGE_CALL vsi_needle_value(ELEMENT_HEADER*)
{
    vsi_value = narrow(vertical_speed.value * vsi_dial_scale);
    if (vsi_value > vsi_needle_stop) {
        vsi_value = vsi_needle_stop;
    }
    if (vsi_value < -vsi_needle_stop) {
        vsi_value = -vsi_needle_stop;
    }
    return vsi_value;
}

NONLINEARITY vsi_needle_calibration[] = {
    {{181, 169}, -6000, 0}, {{157, 184}, -4000, 0}, {{132, 191}, -3000, 0}, {{101, 185}, -2000, 0},
    {{70, 159}, -1000, 0},  {{56, 116}, 0, 0},      {{55, 52}, 1000, 0},    {{100, 49}, 2000, 0},
    {{132, 46}, 3000, 0},   {{157, 54}, 4000, 0},   {{182, 71}, 6000, 0},
};

constinit element_chain vsi_chain{
    static_image({.bitmap_id = 0x1300, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1400,
            .position = {128, 120},
            .pivot = {27, 9},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .calibration = vsi_needle_calibration,
            .callback = vsi_needle_value}),
};

const gauge_state_word vsi_state_words[] = {{&vsi_value, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {vsi_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("Vertical Speed"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = vertical_speed_variables,
    .state_words = vsi_state_words,
};
