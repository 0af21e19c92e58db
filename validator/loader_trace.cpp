/*
 * Records an attached module's LoadLibraryA, GetModuleHandleA, GetProcAddress and FreeLibrary
 * calls. On Windows, attach finds the image around an address and points its imports at wrappers,
 * which make the real call and then log it with the host's current activity. The wrappers share a
 * set of dead handles, by which a resolve or release through an unmapped library's handle is
 * marked stale. On other platforms attach does nothing and the trace stays empty.
 */
#include "loader_trace.h"

#include "loader_imports.h"
#include "panel_host.h"

#include <algorithm>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace validator {
namespace {

std::vector<loader_call>& trace()
{
    static std::vector<loader_call> calls;
    return calls;
}

// Handles whose library was unloaded by a release and not handed out since.
std::set<uintptr_t>& dead_handles()
{
    static std::set<uintptr_t> handles;
    return handles;
}

// Its callers are in the Windows branch alone, so other builds would warn of an unused function
// without the attribute.
[[maybe_unused]] void record(loader_call call)
{
    call.activity = standin::panel_host::get().activity();
    // Once 100000 calls are kept, later ones are dropped, so a module that calls the loader in a
    // loop cannot grow the trace without end.
    if (trace().size() < 100000) {
        trace().push_back(std::move(call));
    }
}

}  // namespace

const char* loader_call_name(loader_call_kind kind)
{
    switch (kind) {
    case loader_call_kind::load:
        return "LoadLibraryA";
    case loader_call_kind::find:
        return "GetModuleHandleA";
    case loader_call_kind::resolve:
        return "GetProcAddress";
    case loader_call_kind::release:
        return "FreeLibrary";
    }
    return "?";
}

const std::vector<loader_call>& loader_trace::calls()
{
    return trace();
}

void loader_trace::clear()
{
    trace().clear();
    dead_handles().clear();
}

#if defined(_WIN32)
namespace {

void handed_out(HMODULE handle)
{
    // Windows may map a library where an unloaded one stood, so a handle value returned again is
    // live; left in the set, it would be reported as stale.
    dead_handles().erase(reinterpret_cast<uintptr_t>(handle));
}

HMODULE WINAPI traced_load(LPCSTR name)
{
    HMODULE handle = LoadLibraryA(name);
    handed_out(handle);
    record({loader_call_kind::load, name != nullptr ? name : "(null)", reinterpret_cast<uintptr_t>(handle)});
    return handle;
}

HMODULE WINAPI traced_find(LPCSTR name)
{
    HMODULE handle = GetModuleHandleA(name);
    handed_out(handle);
    record({loader_call_kind::find, name != nullptr ? name : "(null)", reinterpret_cast<uintptr_t>(handle)});
    return handle;
}

FARPROC WINAPI traced_resolve(HMODULE handle, LPCSTR name)
{
    bool stale = dead_handles().count(reinterpret_cast<uintptr_t>(handle)) != 0;
    FARPROC found = GetProcAddress(handle, name);
    // GetProcAddress also takes an ordinal in place of a name pointer, so a value below 0x10000
    // must not be read as a string: ordinal 12 is recorded as "#12".
    std::string entry = reinterpret_cast<uintptr_t>(name) < 0x10000
                            ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                            : std::string(name);
    record({loader_call_kind::resolve, entry, reinterpret_cast<uintptr_t>(handle), reinterpret_cast<uintptr_t>(found),
            stale});
    return found;
}

BOOL WINAPI traced_release(HMODULE handle)
{
    // Staleness and path are taken before the release, because the path can no longer be looked up
    // once the library is unmapped.
    bool stale = dead_handles().count(reinterpret_cast<uintptr_t>(handle)) != 0;
    char path[MAX_PATH];
    std::string name = GetModuleFileNameA(handle, path, MAX_PATH) != 0 ? path : "";
    BOOL released = FreeLibrary(handle);
    // FreeLibrary only lowers a reference count. After two loads and one release the path is still
    // found and the handle stays live.
    if (GetModuleFileNameA(handle, path, MAX_PATH) == 0) {
        dead_handles().insert(reinterpret_cast<uintptr_t>(handle));
    }
    record({loader_call_kind::release, name, reinterpret_cast<uintptr_t>(handle), 0, stale});
    return released;
}

const standin::import_route replacements[] = {
    {"LoadLibraryA", reinterpret_cast<void*>(traced_load)},
    {"GetModuleHandleA", reinterpret_cast<void*>(traced_find)},
    {"GetProcAddress", reinterpret_cast<void*>(traced_resolve)},
    {"FreeLibrary", reinterpret_cast<void*>(traced_release)},
};

}  // namespace

bool loader_trace::supported()
{
    return true;
}

std::string loader_trace::attach(const void* address_in_module)
{
    MEMORY_BASIC_INFORMATION info{};
    // For an address inside a loaded image, AllocationBase is the base address of that image.
    if (VirtualQuery(address_in_module, &info, sizeof info) == 0 || info.AllocationBase == nullptr) {
        return "the module's image could not be found in memory";
    }
    return standin::redirect_kernel32_imports(info.AllocationBase, replacements);
}

#else

bool loader_trace::supported()
{
    return false;
}

std::string loader_trace::attach(const void*)
{
    return "";
}

#endif

}  // namespace validator
