#pragma once

#include "gauge_renderer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// A PNG written beside its final name and renamed, so that no half-written
// picture is left under the final name.
void write_picture(const render::picture& picture, const std::filesystem::path& file);

// A file name made of a gauge's name ("ZEL2_VSI#2" -> "ZEL2_VSI-2").
std::string file_name_part(const std::string& name);

// File name parts for pictures that share a folder, one per name, in order:
// no two alike even where names differ only in what file_name_part drops,
// in letter case (Windows folders ignore it), or past its length. A part
// that is taken gets "-2", "-3", ... so that one picture never replaces
// another. `taken` holds parts already used in the folder.
std::vector<std::string> distinct_file_name_parts(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& taken = {});

class panel_session;

// The parts of a session's pictures: its windows' stills first, then its
// gauges' pictures, kept apart from the stills as they share a folder.
struct picture_file_parts {
    std::vector<std::string> windows;
    std::vector<std::string> gauges;
};
picture_file_parts picture_file_parts_of(const panel_session& session);

}  // namespace bench
