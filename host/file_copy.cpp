/*
 * Copies through a 64 KiB block with file streams, turns stream failures into a filesystem_error
 * that carries both paths, and sets the permissions last, once the bytes are written and the file
 * is closed.
 */
#include "file_copy.h"

#include <array>
#include <fstream>
#include <system_error>

namespace standin {

void copy_whole_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const auto refused = [&](std::errc why) {
        return std::filesystem::filesystem_error("cannot copy file", from, to, std::make_error_code(why));
    };
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        throw refused(std::errc::no_such_file_or_directory);
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw refused(std::errc::permission_denied);
    }
    // The streams' own reads and writes start again after an interruption.
    std::array<char, 1 << 16> block{};
    while (in) {
        in.read(block.data(), block.size());
        // A short last read sets eof and fail, yet its bytes still count: a file of 70000 bytes
        // arrives as 65536 and then 4464.
        if (in.gcount() > 0 && !out.write(block.data(), in.gcount())) {
            throw refused(std::errc::io_error);
        }
    }
    if (in.bad() || !out.flush()) {
        throw refused(std::errc::io_error);
    }
    out.close();
    if (out.fail()) {
        throw refused(std::errc::io_error);
    }
    std::filesystem::permissions(to, std::filesystem::status(from).permissions());
}

}  // namespace standin
