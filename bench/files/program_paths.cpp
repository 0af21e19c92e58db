#include "program_paths.h"

#include "platform.h"

#if !defined(_WIN32)
#include "module_folders.h"
#include "native_bitmap_folders.h"
#endif

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

std::filesystem::path program_folder()
{
    std::filesystem::path self = platform::program_file();
    return self.empty() ? std::filesystem::current_path() : self.parent_path();
}

namespace {

bool is_drive_z_at(const std::string& text, size_t at)
{
    return at + 2 < text.size() && (text[at] == 'Z' || text[at] == 'z') && text[at + 1] == ':' &&
           (text[at + 2] == '\\' || text[at + 2] == '/') && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])));
}

constexpr std::string_view path_ends = "\t'\",;()[]";

bool ends_a_word(char c)
{
    return c == ' ' || path_ends.find(c) != std::string_view::npos;
}

// A Linux path given to the program stays as given, but what the program
// joins to it gets '\\': "/home/me/gauges\\ZEL2_VSI.gau".
bool is_linux_path_at(const std::string& text, size_t at)
{
    return at < text.size() && text[at] == '/' && (at == 0 || ends_a_word(text[at - 1]));
}

bool is_path_at(const std::string& text, size_t at)
{
    return is_drive_z_at(text, at) || is_linux_path_at(text, at);
}

// Where a path that starts at `from` ends: at a quote, comma or bracket, or
// at a blank unless the next word holds a separator, as "panels\x.cfg"
// does in "Z:\home\my panels\x.cfg" (words of a message hold none) and
// is not the next path.
size_t path_end(const std::string& text, size_t from)
{
    size_t at = from;
    while (at < text.size() && path_ends.find(text[at]) == std::string_view::npos) {
        if (text[at] != ' ') {
            ++at;
            continue;
        }
        size_t word_end = at + 1;
        while (word_end < text.size() && !ends_a_word(text[word_end])) {
            ++word_end;
        }
        const auto word = text.begin() + static_cast<std::ptrdiff_t>(at + 1);
        const auto after = text.begin() + static_cast<std::ptrdiff_t>(word_end);
        if (std::find(word, after, '\\') == after || is_path_at(text, at + 1)) {
            break;
        }
        at = word_end;
    }
    return at;
}

}  // namespace

std::string wine_paths_as_linux(const std::string& message)
{
    std::string shown;
    shown.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (!is_path_at(message, i)) {
            shown += message[i];
            continue;
        }
        // A drive goes; the path's separators become '/'.
        const size_t start = is_drive_z_at(message, i) ? i + 2 : i;
        const size_t end = path_end(message, start);
        for (i = start; i < end; ++i) {
            shown += message[i] == '\\' ? '/' : message[i];
        }
        if (i < message.size()) {
            shown += message[i];
        }
    }
    return shown;
}

std::string wine_path_as_linux(const std::string& path)
{
    if (!is_path_at(path, 0)) {
        return path;
    }
    std::string shown = path.substr(is_drive_z_at(path, 0) ? 2 : 0);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown;
}

std::string with_paths_shown(const std::string& message)
{
    return platform::under_wine() ? wine_paths_as_linux(message) : message;
}

std::string shown_path(const std::filesystem::path& path)
{
    return platform::under_wine() ? wine_path_as_linux(path.string()) : path.string();
}

std::filesystem::path default_gauges_folder()
{
    return program_folder().parent_path() / "gauges";
}

std::filesystem::path gauges_folder_of(const std::string& given)
{
    return given.empty() ? default_gauges_folder() : std::filesystem::path(given);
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
