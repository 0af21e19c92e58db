// Exhaust gas temperature indicator, one engine: a needle over a dial in
// hundreds of degrees Celsius, with the gauge's tooltip and cursor over the
// whole face. The left and right modules are built from this one
// definition; what differs between them (gauge name, the needle's source
// variable, the face and hub cap bitmap ids, tooltip and cursor) comes from
// the module's row of the table in CMakeLists.txt.
#include "gauge_definition.h"

#if !defined(EGT_GAUGE_NAME) || !defined(EGT_NEEDLE_TOKEN) || !defined(EGT_FACE_BITMAP) || \
    !defined(EGT_HUB_BITMAP) || !defined(EGT_TOOLTIP) || !defined(EGT_CURSOR)
#error "each exhaust gas temperature module is built with its row of the variants table"
#endif

const char instrument_gauge_name[] = EGT_GAUGE_NAME;

namespace {

// The host's value goes to the dial unscaled and unlimited.
double GAUGE_CALL egt_needle_value(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

NONLINEARITY egt_needle_calibration[] = {{{217, 85}, 514, 0}, {{212, 194}, 890, 0}, {{64, 204}, 1600, 0}};

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD needle_failures[1];
FAILURE_RECORD hub_failures[1];

extern ELEMENT_NEEDLE egt_needle;
extern ELEMENT_STATIC_IMAGE egt_hub;

ELEMENT_HEADER* dial_next[] = {&egt_needle.header, nullptr};
ELEMENT_HEADER* needle_next[] = {&egt_hub.header, nullptr};

ELEMENT_STATIC_IMAGE egt_dial = {element_header(ELEMENT_TYPE_STATIC_IMAGE, EGT_FACE_BITMAP, {0, 0}, {0, 0}, dial_next,
                                                dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE egt_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1100, {128, 128}, {7, 9}, needle_next, needle_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(EGT_NEEDLE_TOKEN),
    .calibration = egt_needle_calibration,
    .calibration_count = sizeof egt_needle_calibration / sizeof egt_needle_calibration[0],
    .callback = egt_needle_value,
};

ELEMENT_STATIC_IMAGE egt_hub = {element_header(ELEMENT_TYPE_STATIC_IMAGE, EGT_HUB_BITMAP, {105, 109}, {0, 0}, nullptr,
                                               hub_failures, DRAW_FLAGS_PLAIN)};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&egt_dial.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip(EGT_TOOLTIP), mouse_gauge_wide(EGT_CURSOR), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
