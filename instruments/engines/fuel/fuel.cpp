// Fuel quantity, both tanks on one dial graduated in hundreds of pounds: the
// L and R needles turn on one pivot, the R needle drawn over the L one. Each
// shows its own host variable times 15.6.
#include "gauge_definition.h"
#include "fuel_scale.h"

const char instrument_gauge_name[] = "ZEL3_Fuel_L_R";

namespace {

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

constexpr PIXPOINT needle_pivot_on_dial = {92, 92};
constexpr PIXPOINT needle_pivot = {16, 17};

constinit element_chain fuel_chain{
    static_image({.bitmap_id = 0x1400, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1500,
            .position = needle_pivot_on_dial,
            .pivot = needle_pivot,
            .draw_flags = DRAW_FLAGS_FILTERED,
            .source_token = 304,
            .calibration = fuel_left_needle_calibration,
            .callback = fuel_left_needle_value}),
    needle({.bitmap_id = 0x1600,
            .position = needle_pivot_on_dial,
            .pivot = needle_pivot,
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = 303,
            .calibration = fuel_right_needle_calibration,
            .callback = fuel_right_needle_value}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {fuel_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(),
    mouse_tooltip("Fuel Quantity left/right"),
    mouse_gauge_wide(CURSOR_HAND),
    mouse_end_parent(),
    mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
