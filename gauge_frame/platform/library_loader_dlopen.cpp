// Native stand-in for the Windows loader. A bare name such as "GaugeSound"
// is looked up as "GaugeSound.so" in the process's current directory, the
// one place of the Windows search order that a test can change at run time.
#include "library_loader.h"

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

}  // namespace

library_handle library_load(const char* name)
{
    return open_with(name, 0);
}

library_handle library_find_loaded(const char* name)
{
    // RTLD_NOLOAD hands out a reference like any dlopen; give it back at once
    // so that finding a library does not count as loading it, as on Windows.
    library_handle handle = open_with(name, RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle;
}

void* library_symbol(library_handle library, const char* name)
{
    return dlsym(library, name);
}

void library_release(library_handle library)
{
    dlclose(library);
}
