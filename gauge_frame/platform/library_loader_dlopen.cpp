// Native stand-in for the Windows loader. A bare name such as "GaugeSound"
// is looked up as "GaugeSound.so" in the process's current directory, the
// one place of the Windows search order that a test can change at run time.
// A host that traces the modules' loader calls exports an observer record;
// each call tells it what was asked and answered, as the host sees the
// Windows loader calls of a real module.
#include "library_loader.h"

#include "call_observer.h"

#include <dlfcn.h>
#include <stdio.h>

namespace {

bool native_file_name(const char* name, char* path, size_t size)
{
    int written = snprintf(path, size, "./%s.so", name);
    return written > 0 && static_cast<size_t>(written) < size;
}

library_handle open_with(const char* name, int extra_flags)
{
    char path[512];
    if (!native_file_name(name, path, sizeof path)) {
        return nullptr;
    }
    return dlopen(path, RTLD_NOW | RTLD_LOCAL | extra_flags);
}

gauge_call_observer_record* observer()
{
    static gauge_call_observer_record* const record =
        static_cast<gauge_call_observer_record*>(dlsym(RTLD_DEFAULT, GAUGE_CALL_OBSERVER_SYMBOL));
    return record;
}

void tell(int32_t kind, const char* name, const void* handle, const void* answer)
{
    gauge_call_observer_record* record = observer();
    if (record != nullptr && record->on != 0 && record->loader_call != nullptr) {
        record->loader_call(kind, name, handle, answer);
    }
}

}  // namespace

library_handle library_load(const char* name)
{
    library_handle handle = open_with(name, 0);
    tell(GAUGE_LOADER_LOAD, name, nullptr, handle);
    return handle;
}

library_handle library_find_loaded(const char* name)
{
    // RTLD_NOLOAD hands out a reference like any dlopen; give it back at once
    // so that finding a library does not count as loading it, as on Windows.
    library_handle handle = open_with(name, RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    tell(GAUGE_LOADER_FIND, name, nullptr, handle);
    return handle;
}

void* library_symbol(library_handle library, const char* name)
{
    void* found = dlsym(library, name);
    tell(GAUGE_LOADER_RESOLVE, name, library, found);
    return found;
}

void library_release(library_handle library)
{
    bool released = dlclose(library) == 0;
    tell(GAUGE_LOADER_RELEASE, nullptr, library, released ? reinterpret_cast<const void*>(1) : nullptr);
}
