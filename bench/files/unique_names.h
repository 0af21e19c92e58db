#pragma once

// Names of the process's own for what it writes before renaming it into
// place, so that runs side by side never take each other's half-written files.

#include <filesystem>
#include <string>

namespace bench {

int process_id();

// "-<process id>-<8 random hex digits>", for names such as "report.part-...".
std::string unique_suffix();

// `path` with a unique suffix that names nothing yet.
std::filesystem::path unused_sibling(const std::filesystem::path& path, const std::string& tag);

}  // namespace bench
