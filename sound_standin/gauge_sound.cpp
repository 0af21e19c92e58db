// Stand-in for the GaugeSound library: plays nothing, counts every call in
// the host's ledger when the host offers one, and tells the host's call
// observer of each call while the host traces.
#include "call_observer.h"
#include "sound_ledger.h"

#if defined(_WIN32)
#include <windows.h>
#define SOUND_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define SOUND_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Looked up by name on each call and not cached; null when the host exports no such symbol, which
// callers must check. On Windows only the process's executable is searched, so a ledger exported
// from another DLL is not found.
gauge_sound_ledger_record* host_ledger()
{
#if defined(_WIN32)
    return reinterpret_cast<gauge_sound_ledger_record*>(
        GetProcAddress(GetModuleHandleA(nullptr), GAUGE_SOUND_LEDGER_SYMBOL));
#else
    return static_cast<gauge_sound_ledger_record*>(dlsym(RTLD_DEFAULT, GAUGE_SOUND_LEDGER_SYMBOL));
#endif
}

// The member pointer picks which counter goes up, so one lookup and null check serves all five;
// without a ledger this does nothing.
void count(int32_t gauge_sound_ledger_record::*field)
{
    if (gauge_sound_ledger_record* ledger = host_ledger()) {
        ++(ledger->*field);
    }
}

gauge_call_observer_record* host_observer()
{
#if defined(_WIN32)
    return reinterpret_cast<gauge_call_observer_record*>(
        GetProcAddress(GetModuleHandleA(nullptr), GAUGE_CALL_OBSERVER_SYMBOL));
#else
    return static_cast<gauge_call_observer_record*>(dlsym(RTLD_DEFAULT, GAUGE_CALL_OBSERVER_SYMBOL));
#endif
}

// The count comes first and does not depend on tracing. `on` is read afresh at each call, so the
// host can switch tracing between calls.
void called(int32_t gauge_sound_ledger_record::*field, const char* entry_point)
{
    count(field);
    gauge_call_observer_record* observer = host_observer();
    if (observer != nullptr && observer->on != 0 && observer->sound_call != nullptr) {
        observer->sound_call(entry_point);
    }
}

}  // namespace

SOUND_EXPORT int GaugePlaySound()
{
    called(&gauge_sound_ledger_record::play_calls, "GaugePlaySound");
    return 1;
}

SOUND_EXPORT int GaugeStopSound()
{
    called(&gauge_sound_ledger_record::stop_calls, "GaugeStopSound");
    return 1;
}

SOUND_EXPORT int TerminateSounds()
{
    called(&gauge_sound_ledger_record::terminate_calls, "TerminateSounds");
    return 1;
}

#if defined(_WIN32)
// Thread attach and detach notices also arrive here and must stay uncounted. Returning FALSE on
// process attach would make the load fail.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        count(&gauge_sound_ledger_record::attach_count);
    } else if (reason == DLL_PROCESS_DETACH) {
        count(&gauge_sound_ledger_record::detach_count);
    }
    return TRUE;
}
#else
// Runs as the library is loaded, before dlopen returns; opening it again while loaded does not
// count twice.
__attribute__((constructor)) static void sound_library_attached()
{
    count(&gauge_sound_ledger_record::attach_count);
}

__attribute__((destructor)) static void sound_library_detached()
{
    count(&gauge_sound_ledger_record::detach_count);
}
#endif
