#pragma once

// How every command finds a module it is given: a name is looked up in the
// gauges folder ("ZEL2_VSI", and "ZEL2_VSI.gau" alike), anything with a
// folder in it is the file itself. A module that is not there is called
// missing, with the folder looked in and the nearest name beside it.

#include <filesystem>
#include <string>

namespace module_file {

struct module_lookup {
    std::filesystem::path file;  // where the module is, or was looked for
    bool by_name = false;        // looked up in the gauges folder
    std::string problem;         // empty when `file` is a module file that exists
};

// `given` as the user wrote it; a name ending in ".gau" that is a file of
// the current folder is that file.
module_lookup find_module(const std::string& given, const std::filesystem::path& gauges_folder);

// Whether `given` names a module file by its path rather than by name.
bool names_a_module_path(const std::string& given);

// The gauges folder beside the one holding `program` (dist/bench/ -> dist/gauges/).
std::filesystem::path gauges_folder_beside(const std::filesystem::path& program);

}  // namespace module_file
