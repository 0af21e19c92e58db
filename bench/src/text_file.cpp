/*
 * Reads and writes whole files, reporting failures as bench_error with the path in front. Reading
 * is bounded by a byte limit; writing goes through a temporary sibling that is renamed into place
 * or removed.
 */
#include "text_file.h"

#include "bench_error.h"
#include "output_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace bench {

std::string read_text_file(const std::filesystem::path& path, const std::string& what, size_t max_bytes)
{
    std::error_code error;
    // Checked first because on some platforms a folder opens as a stream and fails only when read.
    // An error from the check itself is ignored: the open below reports it.
    if (std::filesystem::is_directory(path, error)) {
        throw bench_error(path.string() + ": cannot read the " + what + ": it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw bench_error(path.string() + ": cannot read the " + what + " (" + std::strerror(errno) + ")");
    }
    // Read in pieces up to one byte past the limit: the size a file claims
    // says nothing about a pipe or a device.
    std::string text;
    char piece[65536];
    while (in && text.size() <= max_bytes) {
        in.read(piece, sizeof piece);
        // gcount matters on the last piece, which is usually shorter than the buffer. That read
        // also sets eof and fail, so only bad() below signals a real read error.
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        throw bench_error(path.string() + ": cannot read the " + what + " (read error)");
    }
    if (text.size() > max_bytes) {
        throw bench_error(path.string() + ": expected a " + what + " of at most " + std::to_string(max_bytes) +
                          " bytes");
    }
    return text;
}

void write_text_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::path partial = unused_sibling(path, ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the test, because buffered bytes may fail only when flushed.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw bench_error(path.string() + ": cannot write the file");
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    // The old destination is still in place when the rename fails; only the partial file is
    // removed.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw bench_error(path.string() + ": cannot write the file (" + error.message() + ")");
    }
}

}  // namespace bench
