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

constinit element_chain egt_chain{
    static_image({.bitmap_id = EGT_FACE_BITMAP, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1100,
            .position = {128, 128},
            .pivot = {7, 9},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = EGT_NEEDLE_TOKEN,
            .calibration = egt_needle_calibration,
            .callback = egt_needle_value}),
    static_image({.bitmap_id = EGT_HUB_BITMAP, .position = {105, 109}, .draw_flags = DRAW_FLAGS_PLAIN}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {egt_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip(EGT_TOOLTIP), mouse_gauge_wide(EGT_CURSOR), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
