// Compass: a heading strip sliding sideways behind a window. The gauge
// computes nothing; the host places the strip from the heading it passes on.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_Compass";

namespace {

double GAUGE_CALL compass_strip_value_x(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element)->source_x.value;
}

double GAUGE_CALL compass_strip_value_y(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element)->source_y.value;
}

// The range runs 8 degrees past each end of the card, so that the marks on
// both sides of N stay in view at 0 and at 360.
constexpr double card_overrun_degrees = 8.0;

constinit element_chain compass_chain{
    static_image({.bitmap_id = 0x1300, .draw_flags = DRAW_FLAGS_PLAIN}),
    strip({.bitmap_id = 0x100,
           .position = {49, 55},
           .draw_flags = DRAW_FLAGS_FILTERED,
           .x = {.source_token = 83,
                 .min = 0.0 - card_overrun_degrees,
                 .max = 360.0 + card_overrun_degrees,
                 .callback = compass_strip_value_x},
           .y = {.callback = compass_strip_value_y}}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {compass_chain.root()};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {};
