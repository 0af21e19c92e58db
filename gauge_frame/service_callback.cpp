// The service callback template: the five handled services, the instrument's
// additions at their fixed points, and nothing for any other id.
#include "service_callback.h"

#include "gauge_definition.h"
#include "sound_binding.h"

#include <string.h>

namespace {

ELEMENT_HEADER* remembered_root;
int32_t first_draw_done;

void refresh_variables()
{
    GAUGE_PANEL_TABLE* panels = gauge_panels();
    // Read once: the list is constant, and a copy tells the compiler so.
    const hook_list<MODULE_VAR> variables = instrument_hooks.variables;
    for (uint32_t i = 0; i < variables.count; ++i) {
        panels->lookup_var(&variables.entries[i]);
    }
}

// Once per module load: the flag is never cleared, so a gauge killed and
// created again keeps its state words from its previous life.
void first_draw_reset()
{
    if (first_draw_done != 0) {
        return;
    }
    first_draw_done = 1;
    const hook_list<const gauge_state_word> state_words = instrument_hooks.state_words;
    for (uint32_t i = 0; i < state_words.count; ++i) {
        const gauge_state_word& slot = state_words.entries[i];
        memcpy(slot.word, &slot.first_draw_bits, sizeof slot.first_draw_bits);
    }
}

void run(void (*step)())
{
    if (step != nullptr) {
        step();
    }
}

}  // namespace

ELEMENT_HEADER* remembered_root_element()
{
    return remembered_root;
}

void GAUGE_CALL gauge_service_callback_template(GAUGEHDR* gauge, int32_t service_id, uint32_t)
{
    switch (service_id) {
    case PANEL_SERVICE_PRE_INSTALL:
        run(instrument_hooks.install_steps);
        break;
    case PANEL_SERVICE_PRE_INITIALIZE:
        sound_load_if_unbound();
        remembered_root = gauge->element_list[0];
        sound_resolve_entry_points();
        break;
    case PANEL_SERVICE_PRE_UPDATE:
        sound_find_or_load();
        refresh_variables();
        run(instrument_hooks.update_logic);
        break;
    case PANEL_SERVICE_PRE_DRAW:
        first_draw_reset();
        break;
    case PANEL_SERVICE_PRE_KILL:
        sound_find_or_load();
        sound_terminate_and_release();
        run(instrument_hooks.kill_steps);
        break;
    default:
        break;
    }
}
