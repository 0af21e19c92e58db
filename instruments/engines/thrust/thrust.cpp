// Thrust indicator, one engine: a needle over a dial in hundreds of pounds,
// "0" at the top running clockwise to "50" at the left. The left and right
// modules are built from this one definition; what differs between them
// (gauge name, the needle's source variable) comes from the module's row of
// the table in CMakeLists.txt.
#include "gauge_definition.h"

#if !defined(THRUST_GAUGE_NAME) || !defined(THRUST_NEEDLE_TOKEN)
#error "each thrust module is built with its row of the variants table"
#endif

const char instrument_gauge_name[] = THRUST_GAUGE_NAME;

namespace {

// The host's value goes to the dial unscaled and unlimited.
double GAUGE_CALL thrust_needle_value(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

NONLINEARITY thrust_needle_calibration[] = {{{124, 27}, 0, 0}, {{198, 196}, 4000, 0}, {{29, 130}, 8000, 0}};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD needle_failures[1];
FAILURE_RECORD hub_failures[1];

extern ELEMENT_NEEDLE thrust_needle;
extern ELEMENT_STATIC_IMAGE thrust_hub;

ELEMENT_HEADER* dial_next[] = {&thrust_needle.header, nullptr};
ELEMENT_HEADER* needle_next[] = {&thrust_hub.header, nullptr};

ELEMENT_STATIC_IMAGE thrust_dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1200, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE thrust_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1100, {125, 125}, {7, 9}, needle_next, needle_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(THRUST_NEEDLE_TOKEN),
    .calibration = thrust_needle_calibration,
    .calibration_count = sizeof thrust_needle_calibration / sizeof thrust_needle_calibration[0],
    .callback = thrust_needle_value,
};

ELEMENT_STATIC_IMAGE thrust_hub = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1300, {106, 106}, {0, 0}, nullptr, hub_failures, DRAW_FLAGS_PLAIN)};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&thrust_dial.header};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {};
