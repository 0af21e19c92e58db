// G-meter: one needle over a round dial, under a cover disc drawn over its
// hub. The load factor goes to the host unlimited and at full precision.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_G_Meter";

namespace {

MODULE_VAR g_meter_variables[] = {module_var(351)};
const MODULE_VAR& load_factor = g_meter_variables[0];

// The host's load factor word: 1 g reads 624 + 900, 0 g reads 624.
constexpr double g_meter_zero_counts = 624.0;
constexpr double g_meter_counts_per_g = 900.0;

double GAUGE_CALL g_meter_needle_value(ELEMENT_HEADER*)
{
    return (load_factor.value - g_meter_zero_counts) / g_meter_counts_per_g;
}

// Clockwise: -4 a little below 3 o'clock, 0 at half past seven, 8 near 1 o'clock.
NONLINEARITY g_meter_needle_calibration[] = {
    {{250, 188}, -4, 0},
    {{107, 242}, 0, 0},
    {{75, 95}, 4, 0},
    {{224, 87}, 8, 0},
};

constinit element_chain g_meter_chain{
    static_image({.bitmap_id = 0x1200, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1300,
            .position = {171, 171},
            .pivot = {8, 4},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .calibration = g_meter_needle_calibration,
            .callback = g_meter_needle_value}),
    // Drawn after the needle, so it covers the needle's hub.
    static_image({.bitmap_id = 0x1400, .position = {112, 110}, .draw_flags = DRAW_FLAGS_FILTERED}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {g_meter_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("G-Meter"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = g_meter_variables,
};
