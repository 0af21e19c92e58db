// The module's boundary: the two exported records, the gauge header, the
// do-nothing module routines and the library entry.
#include "gauge_definition.h"
#include "service_callback.h"

#if defined(_WIN32)
#include <windows.h>
#define GAUGE_EXPORT_DATA
#else
#define GAUGE_EXPORT_DATA __attribute__((visibility("default")))
#endif

namespace {
void GAUGE_CALL module_init() {}
void GAUGE_CALL module_deinit() {}
}  // namespace

GAUGEHDR gauge_header = {
    .header_version = GAUGE_HEADER_VERSION,
    .gauge_name = instrument_gauge_name,
    .element_list = instrument_element_list,
    .service_callback = gauge_service_callback_template,
    .mouse_list = instrument_mouse_list,
    .size_x_mm = 100,
    .size_y_mm = 0,
};

extern "C" {
GAUGE_EXPORT_DATA GAUGE_LINKAGE Linkage = {
    .module_id = GAUGE_MODULE_ID,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .reserved = {0, 0},
    .link_version = GAUGE_LINK_VERSION,
    .gauge_headers = {&gauge_header, nullptr},
};

GAUGE_EXPORT_DATA GAUGE_IMPORT_TABLE ImportTable = {
    .panels = {IMPORT_ID_PANELS, nullptr},
    .end = {0, nullptr},
};
}

GAUGE_PANEL_TABLE* gauge_panels()
{
    return ImportTable.panels.panels;
}

void send_key_event(uint32_t key_event)
{
    gauge_panels()->trigger_key_event(key_event, 0);
}

#if defined(_WIN32)
// Attach and detach succeed and do nothing else: no gauge, host or sound
// activity happens while the loader holds its lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
