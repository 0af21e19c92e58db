#pragma once

#include <filesystem>
#include <string>

namespace standin {

// A module file mapped through the platform's loader: LoadLibrary and
// GetProcAddress on Windows, dlopen and dlsym natively.
class module_library {
public:
    explicit module_library(const std::filesystem::path& file);
    ~module_library();
    module_library(const module_library&) = delete;
    module_library& operator=(const module_library&) = delete;

    void* symbol(const char* name) const;  // null if not exported
    // The loader's own handle: the HMODULE on Windows, dlopen's natively.
    void* native_handle() const { return handle_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    void* handle_ = nullptr;
};

}  // namespace standin
