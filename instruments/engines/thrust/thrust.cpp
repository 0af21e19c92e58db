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

constinit element_chain thrust_chain{
    static_image({.bitmap_id = 0x1200, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1100,
            .position = {125, 125},
            .pivot = {7, 9},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = THRUST_NEEDLE_TOKEN,
            .calibration = thrust_needle_calibration,
            .callback = thrust_needle_value}),
    static_image({.bitmap_id = 0x1300, .position = {106, 106}, .draw_flags = DRAW_FLAGS_PLAIN}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {thrust_chain.root()};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {};
