#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

// The whole file as text; throws bench_error "path: cannot read the <what>",
// and for a file longer than `max_bytes`.
std::string read_text_file(const std::filesystem::path& path, const std::string& what, size_t max_bytes);

// The same for a file another program may have forged: only a regular file
// (not a pipe, a device or a folder) of at most `max_bytes`, refused before
// anything is read.
std::string read_regular_file(const std::filesystem::path& path, const std::string& what, size_t max_bytes);

// Writes beside the destination first and renames, so that a reader never
// finds half a file under the final name.
void write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace bench
