#pragma once

#include <filesystem>

namespace bench {

// The folder holding the running program.
std::filesystem::path program_folder();

// Where the modules are looked up by name: the gauges folder beside the
// program's own (dist/bench/ -> dist/gauges/, <build>/bench/ -> <build>/gauges/).
std::filesystem::path default_gauges_folder();

// The folder of a module's bitmaps in the native build (BMP files by id);
// empty in the win32 build, whose modules carry them as resources.
std::filesystem::path native_bitmap_folder(const std::string& module_name);

}  // namespace bench
