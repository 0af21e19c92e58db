/*
 * Puts recording wrappers in place of four KERNEL32 functions in a loaded module's import table,
 * so that its loader calls show up in the call trace. Each wrapper makes the real call first, then
 * records the outcome and returns it unchanged. An empty string means no failure, even if nothing
 * was there to redirect; off Windows both functions do just that.
 */
#include "loader_imports.h"

#include "call_trace.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace standin {

#if defined(_WIN32)
namespace {

HMODULE WINAPI routed_load(LPCSTR name)
{
    HMODULE handle = LoadLibraryA(name);
    call_trace::loader_call(trace_kind::load, name, nullptr, handle);
    return handle;
}

HMODULE WINAPI routed_find(LPCSTR name)
{
    HMODULE handle = GetModuleHandleA(name);
    call_trace::loader_call(trace_kind::find, name, nullptr, handle);
    return handle;
}

FARPROC WINAPI routed_resolve(HMODULE handle, LPCSTR name)
{
    FARPROC found = GetProcAddress(handle, name);
    call_trace::loader_call(trace_kind::resolve, name, handle, reinterpret_cast<const void*>(found));
    return found;
}

BOOL WINAPI routed_release(HMODULE handle)
{
    BOOL released = FreeLibrary(handle);
    // There is no handle to answer with, so success is recorded as 1 and failure as 0 in the
    // answer's place.
    call_trace::loader_call(trace_kind::release, nullptr, handle, reinterpret_cast<const void*>(released ? 1 : 0));
    return released;
}

const import_route routes[] = {
    {"LoadLibraryA", reinterpret_cast<void*>(routed_load)},
    {"GetModuleHandleA", reinterpret_cast<void*>(routed_find)},
    {"GetProcAddress", reinterpret_cast<void*>(routed_resolve)},
    {"FreeLibrary", reinterpret_cast<void*>(routed_release)},
};

}  // namespace

std::string route_loader_imports(void* module_base)
{
    return redirect_kernel32_imports(module_base, routes);
}

// The loader checked the headers and directories when it mapped the image
// (and the bench refuses a damaged file before that), so they are read as
// the loader left them.
std::string redirect_kernel32_imports(void* module_base, std::span<const import_route> routes)
{
    // The image is mapped, so the addresses in its headers are offsets from this base.
    auto* base = static_cast<unsigned char*>(module_base);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return "";
    }
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // The match is made by name, and after loading the FirstThunk slots hold addresses; a
        // descriptor without the separate name table is therefore passed over.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), "KERNEL32.dll") != 0 ||
            descriptor->OriginalFirstThunk == 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if ((names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) != 0) {
                continue;
            }
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const import_route& r : routes) {
                if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), r.name) != 0) {
                    continue;
                }
                DWORD old_protection = 0;
                // The slot may lie in a read-only page, so it is opened for the write and its old
                // protection put back. On failure the slots already redirected stay so.
                if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old_protection)) {
                    return std::string("the import of ") + r.name + " could not be redirected";
                }
                slots->u1.Function = reinterpret_cast<DWORD>(r.function);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old_protection, &old_protection);
            }
        }
    }
    return "";
}

#else

std::string route_loader_imports(void*)
{
    return "";
}

std::string redirect_kernel32_imports(void*, std::span<const import_route>)
{
    return "";
}

#endif

}  // namespace standin
