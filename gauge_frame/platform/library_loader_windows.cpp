/*
 * Forwards the four loader operations to Win32, carrying an HMODULE in the opaque handle;
 * LoadLibraryA adds a reference to the library, GetModuleHandleA none.
 */
#include "library_loader.h"

#include <windows.h>

library_handle library_load(const char* name)
{
    return LoadLibraryA(name);
}

library_handle library_find_loaded(const char* name)
{
    return GetModuleHandleA(name);
}

void* library_symbol(library_handle library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void library_release(library_handle library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}
