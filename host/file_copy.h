#pragma once

#include <filesystem>

namespace standin {

// Copies a file's bytes and permissions, writing over `to` if it is there.
// Unlike std::filesystem::copy_file on Linux, a signal arriving during the
// copy (a fuzzer's or profiler's timer) does not fail it: every read and
// write is taken up again where it was interrupted. Throws
// std::filesystem::filesystem_error when a file cannot be read or written.
void copy_whole_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace standin
