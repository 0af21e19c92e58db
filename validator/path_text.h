#pragma once

// The validator keeps every path it is given or passes on as UTF-8 text. On
// Windows a std::filesystem::path made from plain characters reads them in
// the ANSI code page while path::string() writes UTF-8, so a folder named
// "Jürgen" would not survive the trip to a worker and back: paths are made
// from text here, as UTF-8, and the command line is read as UTF-8 too.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace validator {

inline std::filesystem::path path_of(std::string_view utf8)
{
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string text_of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The program's arguments as UTF-8: on Windows read again from the wide
// command line (the C runtime's argv holds only what the ANSI code page can
// say); elsewhere as given. `argc` and `argv` are the tail the caller got.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace validator
