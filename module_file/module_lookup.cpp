/*
 * Turns what a user typed for a module into a file path or a message saying why there is none. The
 * text goes one of three ways: a bare .gau file in the current folder, a path used as it stands,
 * or a name sought in the gauges folder. When the file is missing, the folder that was searched is
 * listed and the closest name offered. File system errors go into an error code, so a folder that
 * can't be read gives no suggestion.
 */
#include "module_lookup.h"

#include "host_catalogue.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <vector>

namespace module_file {
namespace {

// The suffix is compared backwards and only the text is lowered, so "X.GAU" matches. A bare ".gau"
// does not, which leaves at least one character once the suffix is cut off.
bool ends_with_gau(const std::string& text)
{
    static const std::string suffix = ".gau";
    return text.size() > suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

// The module names (file stems) of a folder's .gau files, a bounded few.
std::vector<std::string> module_names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (auto entry = entries; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (ends_with_gau(entry->path().filename().string()) && names.size() < 1000) {
            names.push_back(entry->path().stem().string());
        }
    }
    // Directory iteration has no defined order; sorting keeps the candidate list steady between
    // runs.
    std::sort(names.begin(), names.end());
    return names;
}

// Under Wine the program sees the Linux file system as drive Z:; a folder
// is shown as the user would write it there.
bool under_wine()
{
#if defined(_WIN32)
    // Wine's own ntdll exports wine_get_version and the Windows one does not. The answer can't
    // change while the program runs, so it is worked out once.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
#else
    return false;
#endif
}

std::string shown(const std::filesystem::path& path)
{
    std::string text = path.lexically_normal().generic_string();
    // "Z:/home/gauges" becomes "/home/gauges"; the slash stays because only two characters are
    // erased.
    if (under_wine() && text.size() >= 3 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':' && text[2] == '/') {
        text.erase(0, 2);
    }
    return text;
}

}  // namespace

bool names_a_module_path(const std::string& given)
{
    // The colon catches drive-relative text such as "C:x.gau", which has no slash.
    return given.find('/') != std::string::npos || given.find('\\') != std::string::npos ||
           given.find(':') != std::string::npos;
}

std::filesystem::path gauges_folder_beside(const std::filesystem::path& program)
{
    return program.parent_path().parent_path() / "gauges";
}

module_lookup find_module(const std::string& given, const std::filesystem::path& gauges_folder)
{
    std::error_code error;
    module_lookup found;
    if (!names_a_module_path(given) && ends_with_gau(given) && std::filesystem::is_regular_file(given, error)) {
        found.file = given;
        return found;
    }
    if (names_a_module_path(given)) {
        found.file = given;
        if (std::filesystem::is_regular_file(found.file, error)) {
            return found;
        }
        if (std::filesystem::is_directory(found.file, error)) {
            found.problem = given + ": a folder, not a module file";
            return found;
        }
        std::filesystem::path folder = found.file.parent_path();
        // The parent is empty when the text has no separator this platform knows, such as "a:b" on
        // Linux; the current folder is then searched for near names.
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
            found.problem = given + ": no such module file (there is no folder " + shown(folder) + ")";
            return found;
        }
        std::string stem = found.file.stem().string();
        auto nearest = host_catalogue::nearest_name(stem, module_names_in(folder.empty() ? "." : folder));
        found.problem = given + ": no such module file";
        if (nearest) {
            found.problem += " (did you mean " + shown(folder / (*nearest + ".gau")) + "?)";
        }
        return found;
    }
    // The suffix is cut and added again in lower case, so "ZEL2_VSI.GAU" looks for "ZEL2_VSI.gau".
    std::string name = ends_with_gau(given) ? given.substr(0, given.size() - 4) : given;
    found.by_name = true;
    found.file = gauges_folder / (name + ".gau");
    if (std::filesystem::is_regular_file(found.file, error)) {
        return found;
    }
    if (!std::filesystem::is_directory(gauges_folder, error)) {
        found.problem = given + ": no module file " + name + ".gau: the gauges folder " + shown(gauges_folder) +
                        " does not exist (--gauges DIR names another)";
        return found;
    }
    found.problem = given + ": no module file " + name + ".gau in the gauges folder " + shown(gauges_folder);
    if (auto nearest = host_catalogue::nearest_name(name, module_names_in(gauges_folder))) {
        found.problem += " (did you mean " + *nearest + "?)";
    }
    return found;
}

}  // namespace module_file
