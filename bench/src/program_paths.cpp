#include "program_paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "native_bitmap_folders.h"
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace bench {

std::filesystem::path program_folder()
{
#if defined(_WIN32)
    std::vector<wchar_t> name(MAX_PATH);
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::filesystem::current_path();
        }
        if (length < name.size()) {
            return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
        }
        name.resize(name.size() * 2);
    }
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
#endif
}

std::filesystem::path default_gauges_folder()
{
    return program_folder().parent_path() / "gauges";
}

std::filesystem::path native_bitmap_folder([[maybe_unused]] const std::string& module_name)
{
#if defined(_WIN32)
    return {};
#else
    for (const auto& entry : native_bitmap_folders) {
        if (module_name == entry.module_name) {
            return entry.folder;
        }
    }
    return {};
#endif
}

}  // namespace bench
