#pragma once

#include "gauge_renderer.h"

#include <filesystem>
#include <string>

namespace bench {

// A PNG written beside its final name and renamed, so that no half-written
// picture is left under the final name.
void write_picture(const render::picture& picture, const std::filesystem::path& file);

// A file name made of a gauge's name ("ZEL2_VSI#2" -> "ZEL2_VSI-2").
std::string file_name_part(const std::string& name);

}  // namespace bench
