/*
 * Reads a report folder back and rebuilds a gauge's picture at a given sample. The constructor
 * parses report.json and checks each gauge's name, sheet names and picture entries; samples are
 * checked only when asked for. picture() goes from the sample to an entry, loads through sheet()
 * the one or two sheets it needs, and hands them to rebuild_picture. names_, sheet_files_ and
 * entries_ run in step, one item per gauge, and a gauge index passed in must lie below
 * gauge_count().
 */
#include "report_reading.h"

#include "bench_error.h"
#include "text_file.h"

#include <algorithm>

namespace bench {

using json = nlohmann::json;

namespace {

// Reads from the left edge of the sheet, so the top row alone gives a picture's place there: on a
// sheet 200 pixels wide, row 12 starts at byte 12 * 200 * 4 = 9600. With opaque_only, pixels of
// alpha 0 leave what out already holds. Bounds are not checked here; rebuild_picture does that
// before it calls.
void copy_rows(const rgba_image& sheet, int top, int width, int height, rgba_image& out, int x, int y, bool opaque_only)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = sheet.bytes.data() + (static_cast<size_t>(top + row) * sheet.width) * 4;
        uint8_t* to = out.bytes.data() + (static_cast<size_t>(y + row) * out.width + x) * 4;
        for (int i = 0; i < width; ++i) {
            if (!opaque_only || from[4 * i + 3] != 0) {
                std::copy_n(from + 4 * i, 4, to + 4 * i);
            }
        }
    }
}

// Tells whether the entry's rows lie within a loaded sheet; one left null by the caller counts as
// missing. The sum is taken in 64 bits, because top and height together could overflow an int.
// Whether a part lies inside its key is checked in rebuild_picture.
bool fits(const sheet_entry& entry, const std::vector<const rgba_image*>& sheets)
{
    if (entry.sheet < 0 || static_cast<size_t>(entry.sheet) >= sheets.size() || sheets[entry.sheet] == nullptr ||
        entry.width <= 0 || entry.height <= 0 || entry.top < 0 || entry.x < 0 || entry.y < 0) {
        return false;
    }
    const rgba_image& sheet = *sheets[entry.sheet];
    return entry.width <= sheet.width && int64_t{entry.top} + entry.height <= sheet.height;
}

sheet_entry entry_of(const json& value, const std::string& where)
{
    if (!value.is_array() || value.size() != 7 ||
        !std::all_of(value.begin(), value.end(), [](const json& item) { return item.is_number_integer(); })) {
        throw bench_error(where + ": expected [sheet, top, x, y, width, height, key], seven whole numbers");
    }
    // -1 has to pass, as the key of a picture stored whole. In the other places it passes too, and
    // fits() refuses it when the picture is rebuilt. The upper bound keeps the cast to int from
    // changing the number.
    auto at = [&](size_t i) {
        const int64_t number = value[i].get<int64_t>();
        if (number < -1 || number > 1'000'000'000) {
            throw bench_error(where + "/" + std::to_string(i) + ": out of range");
        }
        return static_cast<int>(number);
    };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

}  // namespace

rgba_image rebuild_picture(const std::vector<sheet_entry>& entries, size_t index,
                           const std::vector<const rgba_image*>& sheets, const std::string& what)
{
    if (index >= entries.size()) {
        throw bench_error(what + ": no picture " + std::to_string(index));
    }
    const sheet_entry& entry = entries[index];
    const bool part = entry.key >= 0;
    // A key must itself be whole, so that a rebuild takes one step at most: if entry 5 has key 3,
    // entry 3 must have a negative key.
    if (part && (static_cast<size_t>(entry.key) >= entries.size() || entries[entry.key].key >= 0)) {
        throw bench_error(what + ": picture " + std::to_string(index) + " is laid over a picture that is not whole");
    }
    const sheet_entry& whole = part ? entries[entry.key] : entry;
    // Both rectangles are checked before memory is set aside, so the image is never larger than
    // the sheet holding the whole picture. A part must also end inside its key: x 30 with width 20
    // is refused on a key 48 wide, since 50 > 48.
    if (!fits(entry, sheets) || !fits(whole, sheets) || whole.x != 0 || whole.y != 0 ||
        (part && (int64_t{entry.x} + entry.width > whole.width || int64_t{entry.y} + entry.height > whole.height))) {
        throw bench_error(what + ": picture " + std::to_string(index) + " lies outside its sheet or its key");
    }
    rgba_image image;
    image.width = whole.width;
    image.height = whole.height;
    image.bytes.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    copy_rows(*sheets[whole.sheet], whole.top, whole.width, whole.height, image, 0, 0, false);
    if (part) {
        copy_rows(*sheets[entry.sheet], entry.top, entry.width, entry.height, image, entry.x, entry.y, true);
    }
    return image;
}

report_reader::report_reader(const std::filesystem::path& folder) : folder_(folder)
{
    const std::filesystem::path file = folder / "report.json";
    const std::string what = file.generic_string();
    try {
        data_ = json::parse(read_text_file(file, "report", size_t{256} << 20));
    } catch (const json::exception& error) {
        throw bench_error(what + ": not a report's data (" + error.what() + ")");
    }
    if (!data_.is_object() || !data_.contains("gauges") || !data_["gauges"].is_array() || !data_.contains("samples") ||
        !data_["samples"].is_array()) {
        throw bench_error(what + ": expected an object with \"gauges\" and \"samples\"");
    }
    for (size_t g = 0; g < data_["gauges"].size(); ++g) {
        const json& gauge = data_["gauges"][g];
        const std::string where = what + ": /gauges/" + std::to_string(g);
        if (!gauge.is_object() || !gauge.contains("name") || !gauge["name"].is_string() || !gauge.contains("sheets") ||
            !gauge["sheets"].is_array() || !gauge.contains("pictures") || !gauge["pictures"].is_array()) {
            throw bench_error(where + ": expected a gauge with \"name\", \"sheets\" and \"pictures\"");
        }
        names_.push_back(gauge["name"].get<std::string>());
        std::vector<std::string> sheets;
        for (const json& name : gauge["sheets"]) {
            // Anything but a string becomes empty text, which the prefix test below refuses.
            const std::string text = name.is_string() ? name.get<std::string>() : std::string();
            // Sheets lie in the report's frames folder, under names the bench makes.
            if (!text.starts_with("frames/") || text.find("..") != std::string::npos ||
                text.find('\\') != std::string::npos || text.find(':') != std::string::npos) {
                throw bench_error(where + "/sheets: expected names frames/NAME.png inside the report");
            }
            sheets.push_back(text);
        }
        std::vector<sheet_entry> entries;
        for (size_t i = 0; i < gauge["pictures"].size(); ++i) {
            entries.push_back(entry_of(gauge["pictures"][i], where + "/pictures/" + std::to_string(i)));
        }
        sheet_files_.push_back(std::move(sheets));
        entries_.push_back(std::move(entries));
    }
}

// Loads a sheet at the first request. The returned reference stays good while more sheets are
// added, since a std::map does not move its items, but not past the clear() in picture().
const rgba_image& report_reader::sheet(size_t gauge, int sheet)
{
    auto key = std::make_pair(gauge, sheet);
    auto found = sheets_.find(key);
    if (found == sheets_.end()) {
        if (sheet < 0 || static_cast<size_t>(sheet) >= sheet_files_[gauge].size()) {
            throw bench_error((folder_ / "report.json").generic_string() + ": " + names_[gauge] + " has no sheet " +
                              std::to_string(sheet));
        }
        found = sheets_.emplace(key, read_png_file(folder_ / sheet_files_[gauge][sheet])).first;
    }
    return found->second;
}

rgba_image report_reader::picture(size_t gauge, size_t sample)
{
    const std::string what = (folder_ / "report.json").generic_string();
    const json& samples = data_["samples"];
    // The index must be an unsigned number, so a negative or fractional one is refused before the
    // conversion.
    if (sample >= samples.size() || !samples[sample].is_object() || !samples[sample].contains("gauges") ||
        !samples[sample]["gauges"].is_array() || gauge >= samples[sample]["gauges"].size() ||
        !samples[sample]["gauges"][gauge].is_number_unsigned()) {
        throw bench_error(what + ": /samples/" + std::to_string(sample) + "/gauges/" + std::to_string(gauge) +
                          ": expected the index of a picture");
    }
    const size_t index = samples[sample]["gauges"][gauge].get<size_t>();
    const std::vector<sheet_entry>& entries = entries_[gauge];
    if (index >= entries.size()) {
        throw bench_error(what + ": /samples/" + std::to_string(sample) + "/gauges/" + std::to_string(gauge) +
                          ": no such picture");
    }
    // Only the sheets this picture needs are read.
    std::vector<const rgba_image*> sheets(sheet_files_[gauge].size(), nullptr);
    const int key = entries[index].key;
    const int key_sheet = key >= 0 && static_cast<size_t>(key) < entries.size() ? entries[key].sheet : -1;
    // The map is cleared before pointers into it are taken; inside the loop below, that could
    // leave the first pointer dangling. As a call adds at most two sheets, the map holds no more
    // than 66.
    if (sheets_.size() > 64) {
        sheets_.clear();  // samples are read in order: the sheets of long ago are not needed again
    }
    for (int needed : {entries[index].sheet, key_sheet}) {
        if (needed >= 0 && static_cast<size_t>(needed) < sheets.size()) {
            sheets[static_cast<size_t>(needed)] = &sheet(gauge, needed);
        }
    }
    return rebuild_picture(entries, index, sheets, what + ": " + names_[gauge]);
}

}  // namespace bench
