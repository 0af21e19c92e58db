#include "module_library.h"

#include "host_error.h"
#include "module_file_check.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace standin {

module_library::module_library(const std::filesystem::path& file) : file_(file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        throw host_error(file.string() + ": no such module file");
    }
    // The system's loader trusts a module file's headers and directories:
    // every program that loads a module checks it here first, so that a
    // damaged file is refused, with the check it fails, instead of crashing
    // or hanging the loader (or being loaded as something it is not).
    if (std::string refusal = module_file::module_load_refusal(file); !refusal.empty()) {
#if defined(_WIN32)
        throw host_error(file.string() + " is a damaged module file, not loaded: " + refusal);
#else
        throw host_error(file.string() + ": cannot be loaded: " + refusal);
#endif
    }
#if defined(_WIN32)
    // The altered search path lets a module find libraries beside itself,
    // as the simulator's own loading does.
    handle_ = LoadLibraryExW(std::filesystem::absolute(file).wstring().c_str(), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle_ == nullptr) {
        throw host_error(file.string() + ": cannot be loaded as a 32-bit Windows DLL (error " +
                         std::to_string(GetLastError()) + ")");
    }
#else
    handle_ = dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw host_error(file.string() + ": cannot be loaded: " + dlerror());
    }
#endif
}

module_library::~module_library()
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* module_library::symbol(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

}  // namespace standin
