#include "text_file.h"

#include "bench_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {

std::string read_text_file(const std::filesystem::path& path, const std::string& what)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw bench_error(path.string() + ": cannot read the " + what + ": it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw bench_error(path.string() + ": cannot read the " + what + " (" + std::strerror(errno) + ")");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw bench_error(path.string() + ": cannot read the " + what + " (read error)");
    }
    return text.str();
}

void write_text_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::path partial = path;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw bench_error(path.string() + ": cannot write the file");
        }
    }
    std::filesystem::rename(partial, path);
}

}  // namespace bench
