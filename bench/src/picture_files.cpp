#include "picture_files.h"

#include "bench_error.h"

#include <cctype>

namespace bench {

void write_picture(const render::picture& picture, const std::filesystem::path& file)
{
    std::filesystem::path partial = file;
    partial += ".part";
    try {
        render::write_png(picture, partial);
        std::filesystem::rename(partial, file);
    } catch (const std::exception& error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw bench_error(file.string() + ": cannot write the picture: " + error.what());
    }
}

std::string file_name_part(const std::string& name)
{
    std::string part;
    for (char c : name) {
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        part += plain ? c : '-';
    }
    return part;
}

}  // namespace bench
