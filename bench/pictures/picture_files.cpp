#include "picture_files.h"

#include "bench_error.h"
#include "output_files.h"
#include "panel_session.h"
#include "unique_names.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <set>

namespace bench {

namespace {

std::string folded(std::string part)
{
    for (char& c : part) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return part;
}

}  // namespace

void write_picture(const render::picture& picture, const std::filesystem::path& file)
{
    // A name of this process's own: runs side by side writing one picture
    // must not take each other's half-written file.
    std::filesystem::path partial = unused_sibling(file, ".part");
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
    // The name comes from a module: kept short, and never a device name
    // that Windows would open instead of a file (CON, NUL, COM1, ...).
    constexpr size_t longest = 100;
    std::string part;
    for (char c : name.substr(0, longest)) {
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        part += plain ? c : '-';
    }
    const std::string upper = folded(part);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = std::find(std::begin(devices), std::end(devices), upper) != std::end(devices) ||
                  (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
                   std::isdigit(static_cast<unsigned char>(upper[3])));
    if (part.empty() || device) {
        part.insert(part.begin(), '_');
    }
    return part;
}

std::vector<std::string> distinct_file_name_parts(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& taken)
{
    std::set<std::string> used;
    for (const std::string& part : taken) {
        used.insert(folded(part));
    }
    std::map<std::string, size_t> next_number;  // by folded part: many alike stay linear
    std::vector<std::string> parts;
    parts.reserve(names.size());
    for (const std::string& name : names) {
        const std::string plain = file_name_part(name);
        std::string part = plain;
        size_t& number = next_number.try_emplace(folded(plain), 2).first->second;
        while (used.contains(folded(part))) {
            part = plain + "-" + std::to_string(number++);
        }
        used.insert(folded(part));
        parts.push_back(part);
    }
    return parts;
}

picture_file_parts picture_file_parts_of(const panel_session& session)
{
    std::vector<std::string> sections;
    for (const panel_window& window : session.layout().windows) {
        // A virtual cockpit's picture is its texture ("$VC01" -> VC01), as panel builders know it.
        std::string texture = window.texture;
        texture.erase(0, texture.find_first_not_of("$"));
        sections.push_back(window.virtual_cockpit && !texture.empty() ? texture : window.section);
    }
    std::vector<std::string> names;
    for (const session_gauge& gauge : session.gauges()) {
        names.push_back(gauge.name);
    }
    picture_file_parts parts;
    parts.windows = distinct_file_name_parts(sections);
    parts.gauges = distinct_file_name_parts(names, parts.windows);
    return parts;
}

}  // namespace bench
