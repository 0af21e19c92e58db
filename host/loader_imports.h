#pragma once

#include <span>
#include <string>

namespace standin {

// The Windows loader calls a module makes (LoadLibraryA, GetModuleHandleA,
// GetProcAddress, FreeLibrary) pass through the host on their way to the
// loader, so that the call trace sees what was asked and answered: the four
// entries of the module's import address table are pointed at the host's
// own, which call the loader and tell the trace. Nothing else changes.
// Natively the modules' loader stand-in tells the trace itself, and this
// does nothing. Returns an empty string, or what could not be redirected.
std::string route_loader_imports(void* module_base);

// One KERNEL32 import of a module pointed at a function of ours.
struct import_route {
    const char* name;  // "LoadLibraryA"
    void* function;
};

// Points each named KERNEL32 import of the module mapped at `module_base`
// at its function (win32 only; natively nothing is done). Returns an empty
// string, or what could not be redirected.
std::string redirect_kernel32_imports(void* module_base, std::span<const import_route> routes);

}  // namespace standin
