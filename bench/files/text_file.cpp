/*
 * Loads whole files into strings under a byte limit and writes strings out through a temporary
 * neighbour, reporting failures as bench_error with the path in front. The stricter reader checks
 * kind and size first and then hands over to the plain reader, which counts the bytes again as
 * they arrive. Writing fills an unused name beside the destination and renames it at the end, so
 * the destination is touched only once the data is written and closed without error.
 */
#include "text_file.h"

#include "bench_error.h"
#include "unique_names.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace bench {

std::string read_text_file(const std::filesystem::path& path, const std::string& what, size_t max_bytes)
{
    // With an error_code a path that cannot be examined gives false instead of an exception, and
    // the failed open below reports it.
    std::error_code error;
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
    // The limit is tested between pieces: with max_bytes 100000 the text grows to 65536, then
    // 131072, and the loop stops.
    while (in && text.size() <= max_bytes) {
        in.read(piece, sizeof piece);
        // A short last read sets the fail bit, yet gcount still holds the bytes that arrived, so
        // the tail is kept.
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

std::string read_regular_file(const std::filesystem::path& path, const std::string& what, size_t max_bytes)
{
    const std::string shown = path.generic_string();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw bench_error(shown + ": cannot read the " + what + " (no such file)");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw bench_error(shown + ": expected the " + what + " as a regular file, not a folder, pipe or device");
    }
    // A failed query has no usable size, so the message then leaves the size out.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > max_bytes) {
        throw bench_error(shown + ": expected a " + what + " of at most " + std::to_string(max_bytes) + " bytes" +
                          (error ? "" : ", it has " + std::to_string(size)));
    }
    // The limit is passed on because the file may grow after the size was taken.
    return read_text_file(path, what, max_bytes);
}

void write_text_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::path partial = unused_sibling(path, ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes what is still buffered, so a late write failure shows in the test below.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw bench_error(path.string() + ": cannot write the file");
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        // A separate code keeps the cleanup from overwriting the rename's error, which the message
        // needs.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw bench_error(path.string() + ": cannot write the file (" + error.message() + ")");
    }
}

}  // namespace bench
