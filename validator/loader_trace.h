#pragma once

// The library-loader calls a module makes for its sound binding, seen by
// replacing the four loader entries of the module's import address table
// (win32 only; natively the trace is unavailable and stays empty).
#include <cstdint>
#include <string>
#include <vector>

namespace validator {

enum class loader_call_kind { load, find, resolve, release };

struct loader_call {
    loader_call_kind kind;
    std::string name;        // library name, or the entry point resolved
    uintptr_t handle = 0;    // the handle passed in (resolve, release) or returned (load, find)
    uintptr_t result = 0;    // resolve: the address returned
    bool stale = false;      // used a handle whose library had been released and unmapped
    std::string activity;
};

class loader_trace {
public:
    static bool supported();
    // Redirects the loader imports of the module that holds `address_in_module`.
    // Returns an empty string, or what went wrong.
    static std::string attach(const void* address_in_module);
    static const std::vector<loader_call>& calls();
    static void clear();
};

const char* loader_call_name(loader_call_kind kind);

}  // namespace validator
