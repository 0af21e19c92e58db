// G-meter: one needle over a round dial, under a cover disc drawn over its
// hub. The load factor goes to the host unlimited and at full precision.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_G_Meter";

namespace {

MODULE_VAR g_meter_variables[] = {module_var(351)};
const MODULE_VAR& load_factor = g_meter_variables[0];

double GAUGE_CALL g_meter_needle_value(ELEMENT_HEADER*)
{
    return (load_factor.value - 624.0) / 900.0;
}

// Clockwise: -4 a little below 3 o'clock, 0 at half past seven, 8 near 1 o'clock.
NONLINEARITY g_meter_needle_calibration[] = {
    {{250, 188}, -4, 0},
    {{107, 242}, 0, 0},
    {{75, 95}, 4, 0},
    {{224, 87}, 8, 0},
};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD needle_failures[1];
FAILURE_RECORD cover_failures[1];

extern ELEMENT_NEEDLE needle;
extern ELEMENT_STATIC_IMAGE cover;
ELEMENT_HEADER* dial_next[] = {&needle.header, nullptr};
ELEMENT_HEADER* needle_next[] = {&cover.header, nullptr};

ELEMENT_STATIC_IMAGE dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1200, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1300, {171, 171}, {8, 4}, needle_next, needle_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(0),
    .calibration = g_meter_needle_calibration,
    .calibration_count = sizeof g_meter_needle_calibration / sizeof g_meter_needle_calibration[0],
    .callback = g_meter_needle_value,
};

// Drawn after the needle, so it covers the needle's hub.
ELEMENT_STATIC_IMAGE cover = {element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {112, 110}, {0, 0}, nullptr,
                                             cover_failures, DRAW_FLAGS_FILTERED)};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&dial.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("G-Meter"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = g_meter_variables,
    .variable_count = 1,
};
