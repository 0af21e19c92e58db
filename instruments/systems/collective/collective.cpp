// Collective lever display: the grip is shown while the word published as
// "collextive" holds 1. Only another party sets it; this module writes 0 at
// the first draw and when the pilot clicks the grip.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_Collective";

namespace {

// The name other parties use, spelled as they spell it.
constexpr char collective_variable_name[] = "collextive";

uint32_t collextive;

void publish_collective()
{
    gauge_panels()->register_var_by_name(&collextive, NAMED_VAR_TYPE_WORD32, collective_variable_name);
}

void withdraw_collective()
{
    gauge_panels()->unregister_var_by_name(collective_variable_name);
}

// The word is the frame, read unsigned and not limited to the two frames.
double GAUGE_CALL collective_frame(ELEMENT_HEADER*)
{
    return collextive;
}

int32_t GAUGE_CALL hide_collective(PIXPOINT*, uint32_t)
{
    collextive = 0;
    return 0;
}

constinit element_chain collective_chain{
    static_image({.bitmap_id = 0x0100, .draw_flags = DRAW_FLAGS_PLAIN}),
    icon({.bitmap_id = 0x1100, .position = {0, 0}, .draw_flags = DRAW_FLAGS_PLAIN, .frames = 2, .callback = collective_frame}),
};

const gauge_state_word collective_state_words[] = {{&collextive, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {collective_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(),
    mouse_tooltip("Hide collective"),
    mouse_area({54, 48, 56, 103}, CURSOR_HAND, hide_collective),
    mouse_end_parent(),
    mouse_end_list(),
};

// Published at install and withdrawn at kill, after the sound teardown.
const gauge_hooks instrument_hooks = {
    .state_words = collective_state_words,
    .install_steps = publish_collective,
    .kill_steps = withdraw_collective,
};
