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

// The host's angle of attack is an offset word: zero reading at its top,
// 650 counts per printed unit.
constexpr double aoa_zero_counts = 32767.0;
constexpr double aoa_counts_per_unit = 650.0;
// The dial is printed the other way round from the table: its full scale.
constexpr float aoa_full_scale = 30.0f;

// Hands over the needle value of the previous call, then computes the next
// one. Unlimited: a reading off the scale points off the table.
double GAUGE_CALL aoa_needle_value(ELEMENT_HEADER*)
{
    const float previous = aoa_needle;
    aoa_reading = narrow((aoa_zero_counts - angle_of_attack.value) / aoa_counts_per_unit);
    aoa_needle = narrow(aoa_full_scale - aoa_reading);
    return previous;
}

// Needle value 0 points at the printed 30, 30 at the printed 0.
NONLINEARITY aoa_needle_calibration[] = {
    {{84, 84}, 0, 0},
    {{195, 84}, 10, 0},
    {{196, 192}, 20, 0},
    {{85, 194}, 30, 0},
};

constinit element_chain aoa_chain{
    static_image({.bitmap_id = 0x1400, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1500,
            .position = {140, 142},
            .pivot = {12, 15},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .calibration = aoa_needle_calibration,
            .callback = aoa_needle_value}),
};

const gauge_state_word aoa_state_words[] = {{&aoa_reading, 0}, {&aoa_needle, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {aoa_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("AoA"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = aoa_variables,
    .state_words = aoa_state_words,
};
