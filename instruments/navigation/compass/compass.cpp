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

FAILURE_RECORD face_failures[1];
FAILURE_RECORD strip_failures[1];

extern ELEMENT_MOVING_IMAGE heading_strip;
ELEMENT_HEADER* face_next[] = {&heading_strip.header, nullptr};

ELEMENT_STATIC_IMAGE face = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1300, {0, 0}, {0, 0}, face_next, face_failures, DRAW_FLAGS_PLAIN)};

// The range runs 8 degrees past each end of the card, so that the marks on
// both sides of N stay in view at 0 and at 360.
ELEMENT_MOVING_IMAGE heading_strip = {
    .header = element_header(ELEMENT_TYPE_MOVING_IMAGE, 0x100, {49, 55}, {0, 0}, nullptr, strip_failures,
                             DRAW_FLAGS_FILTERED),
    .source_x = module_var(83),
    .min_x = -8.0,
    .max_x = 368.0,
    .source_y = module_var(0),
    .min_y = 0.0,
    .max_y = 0.0,
    .callback_x = compass_strip_value_x,
    .callback_y = compass_strip_value_y,
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&face.header};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {};
