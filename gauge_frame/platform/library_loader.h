// The four loader operations the sound binding needs, declared once and
// implemented by the Windows loader or, natively, by a stand-in of ours.
#ifndef GAUGE_LIBRARY_LOADER_H
#define GAUGE_LIBRARY_LOADER_H

typedef void* library_handle;

library_handle library_load(const char* name);        // LoadLibraryA
library_handle library_find_loaded(const char* name); // GetModuleHandleA
void* library_symbol(library_handle library, const char* name); // GetProcAddress
void library_release(library_handle library);         // FreeLibrary

#endif
