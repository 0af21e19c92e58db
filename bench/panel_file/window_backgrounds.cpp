/*
 * Finds the bitmap a panel window names, checks its size and decodes it, giving back either the
 * image or a warning that says why there is none. The name is followed folder by folder from the
 * panel file's folder, then the file passes a series of checks, each of which ends the load with
 * its own warning. A window that names no background gets neither image nor warning.
 */
#include "window_backgrounds.h"

#include "input_limits.h"
#include "message_text.h"
#include "panel_layout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace bench {
namespace {

namespace fs = std::filesystem;

// A background as large as the bitmap reader takes: 16384 a side at 24 bits.
constexpr uint64_t max_background_bytes = uint64_t{16384} * 16384 * 3 + 65536;

bool same_folded(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// `name` (with '\' or '/' between folders) under `folder`, each part matched
// in any letter case when no file has it exactly.
std::optional<fs::path> find_beside(const fs::path& folder, const std::string& name)
{
    std::string parts_text = name;
    std::replace(parts_text.begin(), parts_text.end(), '\\', '/');
    fs::path found = folder;
    size_t start = 0;
    // Takes one part per turn: "Art\Back.bmp" gives "Art", then "Back.bmp". After the last part,
    // start is set one past the length, which ends the loop.
    while (start <= parts_text.size()) {
        size_t slash = parts_text.find('/', start);
        std::string part = parts_text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? parts_text.size() + 1 : slash + 1;
        // Doubled or leading slashes give empty parts; skipping them keeps the search going from
        // the folder reached so far.
        if (part.empty() || part == ".") {
            continue;
        }
        std::error_code error;
        // The exact name is tried first, so a folder holding both "a.bmp" and "A.bmp" gives the
        // one that was asked for, and most lookups need no listing.
        if (fs::exists(found / part, error)) {
            found /= part;
            continue;
        }
        std::optional<fs::path> match;
        size_t looked = 0;
        // Gives up after 10000 entries or on a listing error; either way the part counts as not
        // found. The error_code forms keep an unreadable folder from throwing.
        for (fs::directory_iterator entry(found, error), end; !error && entry != end && looked < 10000;
             entry.increment(error), ++looked) {
            if (same_folded(entry->path().filename().string(), part)) {
                match = entry->path();
                break;
            }
        }
        if (!match) {
            return std::nullopt;
        }
        found = *match;
    }
    return found;
}

}  // namespace

loaded_background load_background(const panel_layout& layout, const panel_window& window, const std::string& file_label)
{
    loaded_background loaded;
    if (window.background.empty()) {
        return loaded;
    }
    std::string where = file_label + ":" + std::to_string(window.line) + ": [" + message_excerpt(window.section) +
                        "] background " + message_excerpt(window.background);
    if (layout.folder.empty()) {
        loaded.warning = where + ": no panel file to find it beside; the window is drawn without it";
        return loaded;
    }
    std::optional<fs::path> file = find_beside(layout.folder, window.background);
    std::error_code error;
    // The search also accepts a folder as its last part, so the result must still be shown to be a
    // regular file.
    if (!file || !fs::is_regular_file(*file, error)) {
        loaded.warning = where + ": not found beside the panel file; the window is drawn without it";
        return loaded;
    }
    uintmax_t size = fs::file_size(*file, error);
    // Checked before the buffer is allocated, so an oversized file costs no memory. The limit
    // comes to 805371904 bytes.
    if (error || size > max_background_bytes) {
        loaded.warning = where + ": expected a bitmap of at most " + std::to_string(max_background_bytes) +
                         " bytes; the window is drawn without it";
        return loaded;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(*file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened, or that gave fewer bytes than its reported size, ends here
    // and never reaches the decoder.
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        loaded.warning = where + ": cannot be read; the window is drawn without it";
        return loaded;
    }
    try {
        render::bitmap image = render::decode_bmp(bytes);
        // The file size does not bound this: the decoded picture has its own, separate pixel
        // limit. The cast makes the product 64-bit.
        if (static_cast<int64_t>(image.width) * image.height > limits::picture_pixels) {
            loaded.warning = where + ": expected a bitmap of at most " + std::to_string(limits::picture_pixels) +
                             " pixels; the window is drawn without it";
            return loaded;
        }
        loaded.image = std::move(image);
    } catch (const std::exception& refused) {
        // A bitmap the decoder refuses becomes a warning here, so one bad file does not stop the
        // panel.
        loaded.warning = where + ": " + message_excerpt(refused.what(), 200) + "; the window is drawn without it";
    }
    return loaded;
}

}  // namespace bench
