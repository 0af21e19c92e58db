// Fuel quantity, both tanks on one dial graduated in hundreds of pounds: the
// L and R needles turn on one pivot, the R needle drawn over the L one. Each
// shows its own host variable times 15.6.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL3_Fuel_L_R";

namespace {

// Kept as a 64-bit float and applied unnarrowed, unlimited.
constexpr double fuel_needle_factor = 15.6;

double GAUGE_CALL fuel_left_needle_value(ELEMENT_HEADER* element)
{
    return fuel_needle_factor * reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

double GAUGE_CALL fuel_right_needle_value(ELEMENT_HEADER* element)
{
    return fuel_needle_factor * reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

// The L needle's marks lie a pixel or two left of the R needle's.
NONLINEARITY fuel_left_needle_calibration[] = {{{64, 141}, 0, 0}, {{58, 37}, 1000, 0}, {{143, 90}, 2000, 0}};
NONLINEARITY fuel_right_needle_calibration[] = {{{64, 141}, 0, 0}, {{59, 37}, 1000, 0}, {{145, 90}, 2000, 0}};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD left_needle_failures[1];
FAILURE_RECORD right_needle_failures[1];

extern ELEMENT_NEEDLE fuel_left_needle;
extern ELEMENT_NEEDLE fuel_right_needle;

ELEMENT_HEADER* dial_next[] = {&fuel_left_needle.header, nullptr};
ELEMENT_HEADER* left_needle_next[] = {&fuel_right_needle.header, nullptr};

constexpr PIXPOINT needle_pivot_on_dial = {92, 92};
constexpr PIXPOINT needle_pivot = {16, 17};

ELEMENT_STATIC_IMAGE fuel_dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE fuel_left_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1500, needle_pivot_on_dial, needle_pivot, left_needle_next,
                             left_needle_failures, DRAW_FLAGS_FILTERED),
    .source = module_var(304),
    .calibration = fuel_left_needle_calibration,
    .calibration_count = sizeof fuel_left_needle_calibration / sizeof fuel_left_needle_calibration[0],
    .callback = fuel_left_needle_value,
};

ELEMENT_NEEDLE fuel_right_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1600, needle_pivot_on_dial, needle_pivot, nullptr,
                             right_needle_failures, DRAW_FLAGS_PLAIN),
    .source = module_var(303),
    .calibration = fuel_right_needle_calibration,
    .calibration_count = sizeof fuel_right_needle_calibration / sizeof fuel_right_needle_calibration[0],
    .callback = fuel_right_needle_value,
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&fuel_dial.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(),
    mouse_tooltip("Fuel Quantity left/right"),
    mouse_gauge_wide(CURSOR_HAND),
    mouse_end_parent(),
    mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
