#pragma once

#include <filesystem>
#include <string>

namespace bench {

// The folder holding the running program.
std::filesystem::path program_folder();

// Where the modules are looked up by name: the gauges folder beside the
// program's own (dist/bench/ -> dist/gauges/, <build>/bench/ -> <build>/gauges/).
std::filesystem::path default_gauges_folder();
// The folder given on the command line, or the default one when none was.
std::filesystem::path gauges_folder_of(const std::string& given);

// A path as a message or a report shows it. Under Wine the program sees the
// Linux file system as drive Z:, so "Z:\\work\\dist\\gauges" is shown as the
// user would write it: "/work/dist/gauges". Elsewhere the path is unchanged.
std::string shown_path(const std::filesystem::path& path);
// The same for every such path inside a message.
std::string with_paths_shown(const std::string& message);

// What the two above do under Wine, whatever the program runs on.
std::string wine_path_as_linux(const std::string& path);
std::string wine_paths_as_linux(const std::string& message);

// The folder of a module's bitmaps in the native build (BMP files by id);
// empty in the win32 build, whose modules carry them as resources.
std::filesystem::path native_bitmap_folder(const std::string& module_name);

}  // namespace bench
