/*
 * Finds the folders the bench works with and makes paths readable in messages. The program's own
 * folder is asked of the operating system, and the gauges folder is derived from it, so neither
 * depends on the current folder unless that question fails. Under Wine, with_paths_shown rewrites
 * drive Z paths as Unix paths; elsewhere it returns the message as it came.
 */
#include "program_paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "module_folders.h"
#include "native_bitmap_folders.h"
#include <unistd.h>
#endif

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

std::filesystem::path program_folder()
{
#if defined(_WIN32)
    std::vector<wchar_t> name(MAX_PATH);
    while (true) {
        // A name too long for the buffer is cut and the returned length equals the buffer's size.
        // Only a smaller length proves the name whole, so otherwise the buffer doubles and the
        // call is repeated.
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

namespace {

bool under_wine()
{
#if defined(_WIN32)
    // Wine's ntdll exports wine_get_version and that of Windows does not. The answer is kept, as
    // it cannot change while the process runs.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
#else
    return false;
#endif
}

// The length test comes first and guards the reads after it. A letter or digit before the Z means
// a longer word, as in "xyz:/", and not a drive.
bool is_drive_z_at(const std::string& text, size_t at)
{
    return at + 2 < text.size() && (text[at] == 'Z' || text[at] == 'z') && text[at + 1] == ':' &&
           (text[at + 2] == '\\' || text[at + 2] == '/') && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])));
}

}  // namespace

std::string with_paths_shown(const std::string& message)
{
    if (!under_wine()) {
        return message;
    }
    std::string shown;
    shown.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (!is_drive_z_at(message, i)) {
            shown += message[i];
            continue;
        }
        // The path runs to the next blank, quote or comma; its separators become '/'.
        i += 2;
        for (; i < message.size() && std::string_view(" \t'\",;()").find(message[i]) == std::string_view::npos; ++i) {
            shown += message[i] == '\\' ? '/' : message[i];
        }
        // The character that ended the path is copied here, because the outer loop's ++i steps
        // past it.
        if (i < message.size()) {
            shown += message[i];
        }
    }
    return shown;
}

std::string shown_path(const std::filesystem::path& path)
{
    return with_paths_shown(path.string());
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
    // Natively the modules' bitmaps are BMP files of the build tree.
    if (const module_catalogue::module_folders* entry = module_catalogue::find_folders(module_name)) {
        return entry->bitmap_folder;
    }
    for (const auto& fixture : native_bitmap_folders) {
        if (module_name == fixture.module_name) {
            return fixture.folder;
        }
    }
    return {};
#endif
}

}  // namespace bench
