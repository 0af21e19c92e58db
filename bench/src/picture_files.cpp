#include "picture_files.h"

#include "bench_error.h"
#include "output_files.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace bench {

void write_picture(const render::picture& picture, const std::filesystem::path& file)
{
    // A name of this process's own: runs side by side writing one picture
    // must not take each other's half-written file.
    std::filesystem::path partial = unused_sibling(file, ".part");
    try {
        render::write_png(picture, partial);
        // The rename replaces an earlier picture of that name in one step.
        std::filesystem::rename(partial, file);
    } catch (const std::exception& error) {
        // Removal reports into an ignored code, so the error that stopped the writing is the one
        // passed on.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw bench_error(file.string() + ": cannot write the picture: " + error.what());
    }
}

std::string file_name_part(const std::string& name)
{
    // The name comes from a module: kept short, and never a device name
    // that Windows would open instead of a file (CON, NUL, COM1, ...).
    constexpr size_t longest = 100;
    std::string part;
    for (char c : name.substr(0, longest)) {
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        part += plain ? c : '-';
    }
    std::string upper;
    for (char c : part) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = std::find(std::begin(devices), std::end(devices), upper) != std::end(devices) ||
                  (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
                   std::isdigit(static_cast<unsigned char>(upper[3])));
    if (part.empty() || device) {
        part.insert(part.begin(), '_');
    }
    return part;
}

}  // namespace bench
