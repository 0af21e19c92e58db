#pragma once

// What a module file must be before it is handed to the system's loader:
// every header, section and directory the loader follows lies within the
// file and the image, and every bitmap is one the renderer can draw. The
// loader trusts these fields, so a damaged file would crash or hang it (and
// the program that loads it) instead of being refused.
#include "pe_image.h"

#include <filesystem>
#include <string>

namespace module_file {

// The first check a PE image fails, as "<check>: <what is wrong>", or empty
// when it may be loaded.
std::string module_image_fault(const pe_image& image);

// The same for a file, which must be a PE image at all.
std::string module_file_fault(const std::filesystem::path& file);

// The one check every command runs on a module file before handing it to
// the system's loader, empty when it may be loaded. In the Windows build
// `module_file_fault`: a file that is no PE image, or a damaged one, is
// refused, never loaded as something else. Natively the modules are the
// build's own shared objects: a regular file of a bounded size beginning as
// an ELF file.
std::string module_load_refusal(const std::filesystem::path& file);

}  // namespace module_file
