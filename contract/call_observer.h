/* Where the native loader stand-in and the sound stand-in tell the host what
 * a module asked of them. The host program exports one record under
 * GAUGE_CALL_OBSERVER_SYMBOL; `on` is 0 while nobody traces, so that a call
 * costs one read of it. A program without the record is simply not told. */
#ifndef GAUGE_CALL_OBSERVER_H
#define GAUGE_CALL_OBSERVER_H

#include <stdint.h>

enum gauge_loader_call_kind {
    GAUGE_LOADER_LOAD = 0,     /* LoadLibraryA: name asked, handle answered */
    GAUGE_LOADER_FIND = 1,     /* GetModuleHandleA: name asked, handle answered */
    GAUGE_LOADER_RESOLVE = 2,  /* GetProcAddress: handle and entry point asked, address answered */
    GAUGE_LOADER_RELEASE = 3   /* FreeLibrary: handle asked, nonzero answered when released */
};

typedef struct gauge_call_observer_record {
    volatile int32_t on;
    void (*loader_call)(int32_t kind, const char* name, const void* handle, const void* answer);
    void (*sound_call)(const char* entry_point);
} gauge_call_observer_record;

#define GAUGE_CALL_OBSERVER_SYMBOL "gauge_call_observer"

#endif
