/*
 * Loads a folder's report.json, checks its structure, and rebuilds single gauge pictures from PNG
 * sheets on demand. The constructor does the checking and fills three lists that run in step, one
 * slot per gauge: names, sheet file names and picture entries. A picture request goes from sample
 * and gauge to a picture index, from there to an entry and perhaps its key, then to the sheets
 * these name, and ends in rebuild_picture. Sheets are decoded on first use and held in a cache
 * shared by later requests. Bad data ends in a bench_error that names the file and usually the
 * JSON path.
 */
#include "report_reading.h"

#include "bench_error.h"
#include "json_limits.h"
#include "text_file.h"

#include <algorithm>
#include <map>

namespace bench {

using json = nlohmann::json;

namespace {

// Rows are taken from the sheet's left edge; x and y are the place in `out`, not in the sheet.
// Both images are packed at 4 bytes a pixel without row padding: in a sheet 200 wide, top 10 and
// row 2 start at byte 12 * 200 * 4 = 9600. Nothing is checked here, so the caller must have shown
// that the block lies inside both images.
void copy_rows(const rgba_image& sheet, int top, int width, int height, rgba_image& out, int x, int y, bool opaque_only)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = sheet.bytes.data() + (static_cast<size_t>(top + row) * sheet.width) * 4;
        uint8_t* to = out.bytes.data() + (static_cast<size_t>(y + row) * out.width + x) * 4;
        for (int i = 0; i < width; ++i) {
            // The fourth byte is alpha. With opaque_only a pixel of alpha 0 leaves what `out`
            // already holds.
            if (!opaque_only || from[4 * i + 3] != 0) {
                std::copy_n(from + 4 * i, 4, to + 4 * i);
            }
        }
    }
}

// Tests an entry against its own sheet only; whether a part lies inside its key is for
// rebuild_picture to test. A sheet slot left null counts as not fitting.
bool fits(const sheet_entry& entry, const std::vector<const rgba_image*>& sheets)
{
    // The index is tested before it is used, so the order of these conditions matters.
    if (entry.sheet < 0 || static_cast<size_t>(entry.sheet) >= sheets.size() || sheets[entry.sheet] == nullptr ||
        entry.width <= 0 || entry.height <= 0 || entry.top < 0 || entry.x < 0 || entry.y < 0) {
        return false;
    }
    const rgba_image& sheet = *sheets[entry.sheet];
    // Added in 64 bits so that a large top and height cannot overflow before the comparison.
    return entry.width <= sheet.width && int64_t{entry.top} + entry.height <= sheet.height;
}

sheet_entry entry_of(const json& value, const std::string& where)
{
    // The size is tested first, so the seven reads below stay within the array.
    if (!value.is_array() || value.size() != 7 ||
        !std::all_of(value.begin(), value.end(), [](const json& item) { return item.is_number_integer(); })) {
        throw bench_error(where + ": expected [sheet, top, x, y, width, height, key], seven whole numbers");
    }
    auto at = [&](size_t i) {
        // Read wide, then narrowed: 2^32 + 5 cut to 32 bits at once would pass as 5. The lower
        // bound is -1 because a negative key marks a whole picture; the other fields' signs are
        // left to fits.
        const int64_t number = value[i].get<int64_t>();
        if (number < -1 || number > 1'000'000'000) {
            throw bench_error(where + "/" + std::to_string(i) + ": out of range");
        }
        return static_cast<int>(number);
    };
    // The order must match the members of sheet_entry. A braced list is evaluated left to right,
    // so the first number out of range is the one reported.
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
    // Keys go one level deep: the picture under a part must itself be whole. This also refuses a
    // part that names itself as key, since its own key is not negative.
    if (part && (static_cast<size_t>(entry.key) >= entries.size() || entries[entry.key].key >= 0)) {
        throw bench_error(what + ": picture " + std::to_string(index) + " is laid over a picture that is not whole");
    }
    const sheet_entry& whole = part ? entries[entry.key] : entry;
    // The result takes the whole picture's size, so a part must end within it: over a key 100
    // wide, a part at x 90 may be 10 wide but not 11. Both fits calls come first, because they
    // establish the positive sizes and offsets the rest relies on.
    if (!fits(entry, sheets) || !fits(whole, sheets) || whole.x != 0 || whole.y != 0 ||
        (part && (int64_t{entry.x} + entry.width > whole.width || int64_t{entry.y} + entry.height > whole.height))) {
        throw bench_error(what + ": picture " + std::to_string(index) + " lies outside its sheet or its key");
    }
    rgba_image image;
    image.width = whole.width;
    image.height = whole.height;
    image.bytes.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    // The key goes down first with its transparent pixels included, then the part over it. A part
    // can therefore replace a key's pixel but not make it transparent.
    copy_rows(*sheets[whole.sheet], whole.top, whole.width, whole.height, image, 0, 0, false);
    if (part) {
        copy_rows(*sheets[entry.sheet], entry.top, entry.width, entry.height, image, entry.x, entry.y, true);
    }
    return image;
}

namespace {

// The most gauges and samples a report of `run` can hold, with room to spare.
constexpr size_t most_gauges = 4096;
constexpr size_t longest_gauge_name = 4096;

// Being noreturn, it lets callers use a value straight after the check without a return of their
// own.
[[noreturn]] void refuse(const std::string& what, const std::string& path, const std::string& expected)
{
    throw bench_error(what + ": " + path + ": " + expected);
}

const json& member(const json& object, const char* name, const std::string& what, const std::string& path)
{
    // Needed before the lookup below: operator[] on a const json object has undefined behaviour
    // when the key is absent. The reference returned points into `object` and lives no longer than
    // it.
    if (!object.is_object() || !object.contains(name)) {
        refuse(what, path, std::string("expected an object with \"") + name + "\"");
    }
    return object[name];
}

const json& array_member(const json& object, const char* name, const std::string& what, const std::string& path)
{
    const json& value = member(object, name, what, path);
    if (!value.is_array()) {
        refuse(what, path + "/" + name, "expected an array, found " + std::string(value.type_name()));
    }
    return value;
}

}  // namespace

report_reader::report_reader(const std::filesystem::path& folder) : folder_(folder)
{
    const std::filesystem::path file = folder / "report.json";
    const std::string what = file.generic_string();
    std::error_code missing;
    // The error_code overload does not throw, so a folder that cannot be examined gets this same
    // message.
    if (!std::filesystem::is_directory(folder, missing)) {
        throw bench_error(folder.generic_string() +
                          ": no such folder (expected the folder of a report that gauge-bench run wrote, or a stored "
                          "reference)");
    }
    const std::string text = read_regular_file(file, "report", size_t{256} << 20);
    // Nested no deeper than run writes (a sample's values: 5 levels), with room to spare.
    check_json_limits(text, what, {.depth = 16, .string_bytes = size_t{1} << 20});
    // Parser exceptions are turned into bench_error, so callers have one type to catch.
    try {
        data_ = json::parse(text);
    } catch (const json::exception& error) {
        throw bench_error(what + ": not a report's data (" + error.what() + ")");
    }
    if (!data_.is_object()) {
        refuse(what, "/", "expected an object with \"gauges\" and \"samples\"");
    }
    const json& gauges = array_member(data_, "gauges", what, "");
    const json& samples = array_member(data_, "samples", what, "");
    if (gauges.size() > most_gauges) {
        refuse(what, "/gauges", "expected at most " + std::to_string(most_gauges) + " gauges, found " +
                                    std::to_string(gauges.size()));
    }
    // Serves only to find repeated names. When emplace meets a known name it returns the earlier
    // element, whose index goes into the message.
    std::map<std::string, size_t> gauge_at;
    for (size_t g = 0; g < gauges.size(); ++g) {
        const json& gauge = gauges[g];
        const std::string where = "/gauges/" + std::to_string(g);
        const json& name = member(gauge, "name", what, where);
        if (!name.is_string() || name.get<std::string>().empty() || name.get<std::string>().size() > longest_gauge_name) {
            refuse(what, where + "/name", "expected the gauge's name, a string of 1 to " +
                                              std::to_string(longest_gauge_name) + " bytes");
        }
        if (auto [at, fresh] = gauge_at.emplace(name.get<std::string>(), g); !fresh) {
            refuse(what, where + "/name", "the gauge \"" + name.get<std::string>().substr(0, 80) +
                                              "\" is listed twice (also /gauges/" + std::to_string(at->second) + ")");
        }
        // names_, sheet_files_ and entries_ each gain one element per pass, which keeps gauge g at
        // index g in all three.
        names_.push_back(name.get<std::string>());
        std::vector<std::string> sheets;
        const json& sheet_list = array_member(gauge, "sheets", what, where);
        for (size_t i = 0; i < sheet_list.size(); ++i) {
            const json& sheet_name = sheet_list[i];
            // An item that is not a string becomes text without the prefix, so one test refuses
            // both. The search for a further slash starts at 7, just past "frames/": frames/a.png
            // passes, frames/a/b.png does not.
            const std::string text_name = sheet_name.is_string() ? sheet_name.get<std::string>() : std::string();
            // Sheets lie in the report's frames folder, under names the bench makes.
            if (!text_name.starts_with("frames/") || text_name.find("..") != std::string::npos ||
                text_name.find('\\') != std::string::npos || text_name.find(':') != std::string::npos ||
                text_name.find('/', 7) != std::string::npos) {
                refuse(what, where + "/sheets/" + std::to_string(i), "expected a name frames/NAME.png inside the report");
            }
            sheets.push_back(text_name);
        }
        std::vector<sheet_entry> entries;
        const json& pictures = array_member(gauge, "pictures", what, where);
        for (size_t i = 0; i < pictures.size(); ++i) {
            entries.push_back(entry_of(pictures[i], what + ": " + where + "/pictures/" + std::to_string(i)));
        }
        sheet_files_.push_back(std::move(sheets));
        entries_.push_back(std::move(entries));
    }
    // Each sample: a frame of its own, later than the one before; for each
    // gauge the index of one of its pictures and an array of element values.
    int64_t previous_frame = 0;
    for (size_t s = 0; s < samples.size(); ++s) {
        const json& sample = samples[s];
        const std::string where = "/samples/" + std::to_string(s);
        const json& frame = member(sample, "frame", what, where);
        if (!frame.is_number_integer() || frame.get<int64_t>() < 0) {
            refuse(what, where + "/frame", "expected the frame's number, a whole number from 0");
        }
        // The first sample is exempt, so a report may start at frame 0. Frames 0, 5, 5 fail as
        // sampled twice, and 0, 5, 3 as out of order.
        if (s > 0 && frame.get<int64_t>() <= previous_frame) {
            refuse(what, where + "/frame",
                   "frame " + std::to_string(frame.get<int64_t>()) +
                       (frame.get<int64_t>() == previous_frame ? " is sampled twice" : " comes after frame " +
                                                                     std::to_string(previous_frame)) +
                       "; expected each sample later than the one before");
        }
        previous_frame = frame.get<int64_t>();
        if (sample.contains("time") && !sample["time"].is_number()) {
            refuse(what, where + "/time", "expected the time in seconds, a number");
        }
        const json& indices = array_member(sample, "gauges", what, where);
        // Must come before the loop, which uses the position in this array as an index into
        // entries_ and names_.
        if (indices.size() != gauges.size()) {
            refuse(what, where + "/gauges", "expected one picture index for each of the " +
                                                std::to_string(gauges.size()) + " gauges, found " +
                                                std::to_string(indices.size()));
        }
        for (size_t g = 0; g < indices.size(); ++g) {
            // Read as 64 bits everywhere: a size_t of 32 would cut 2^40 to 0.
            const json& index = indices[g];
            // The parser stores whole numbers from 0 as unsigned, so -1 and 1.0 are refused here.
            // A gauge without pictures accepts no index.
            if (!index.is_number_unsigned() || index.get<uint64_t>() >= entries_[g].size()) {
                refuse(what, where + "/gauges/" + std::to_string(g),
                       "expected the index of one of " + names_[g].substr(0, 80) + "'s " +
                           std::to_string(entries_[g].size()) + " pictures (0 to " +
                           std::to_string(static_cast<int64_t>(entries_[g].size()) - 1) + "), found " +
                           index.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 40));
            }
        }
        // Values may be absent. When present, only the outer shape is checked, one array per
        // gauge; what the arrays hold is not looked at.
        if (sample.contains("values")) {
            const json& values = array_member(sample, "values", what, where);
            if (values.size() != gauges.size()) {
                refuse(what, where + "/values", "expected the element values of each of the " +
                                                    std::to_string(gauges.size()) + " gauges, found " +
                                                    std::to_string(values.size()));
            }
            for (size_t g = 0; g < values.size(); ++g) {
                if (!values[g].is_array()) {
                    refuse(what, where + "/values/" + std::to_string(g), "expected an array of element values");
                }
            }
        }
    }
}

// The reference stays good while further sheets are added, since a std::map does not move its
// elements, but not past a clear of sheets_. `gauge` must be a valid index; it is not checked
// here.
const rgba_image& report_reader::sheet(size_t gauge, int sheet)
{
    auto key = std::make_pair(gauge, sheet);
    auto found = sheets_.find(key);
    if (found == sheets_.end()) {
        if (sheet < 0 || static_cast<size_t>(sheet) >= sheet_files_[gauge].size()) {
            throw bench_error((folder_ / "report.json").generic_string() + ": " + names_[gauge] + " has no sheet " +
                              std::to_string(sheet));
        }
        // The file is read before anything is inserted, so a read that throws leaves no entry
        // behind.
        found = sheets_.emplace(key, read_png_file(folder_ / sheet_files_[gauge][sheet])).first;
    }
    return found->second;
}

rgba_image report_reader::picture(size_t gauge, size_t sample)
{
    const std::string what = (folder_ / "report.json").generic_string();
    const json& samples = data_["samples"];
    // Each condition guards the next: entries_[gauge] is reached only once gauge is known to be
    // within the sample's list, which the constructor matched to the number of gauges.
    if (sample >= samples.size() || !samples[sample].is_object() || !samples[sample].contains("gauges") ||
        !samples[sample]["gauges"].is_array() || gauge >= samples[sample]["gauges"].size() ||
        !samples[sample]["gauges"][gauge].is_number_unsigned() ||
        samples[sample]["gauges"][gauge].get<uint64_t>() >= entries_[gauge].size()) {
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
    // -1 stands for no key sheet, and the loop below passes over it. For a part on sheet 1 whose
    // key is on sheet 0, sheets 1 and 0 are fetched.
    const int key_sheet = key >= 0 && static_cast<size_t>(key) < entries.size() ? entries[key].sheet : -1;
    // Has to happen before pointers are taken below, or they would dangle. A call that finds 64
    // sheets may add two, so the cache can reach 66 before the next call empties it.
    if (sheets_.size() > 64) {
        sheets_.clear();  // samples are read in order: the sheets of long ago are not needed again
    }
    for (int needed : {entries[index].sheet, key_sheet}) {
        // A number outside the list is skipped rather than reported here; fits then refuses the
        // entry inside rebuild_picture.
        if (needed >= 0 && static_cast<size_t>(needed) < sheets.size()) {
            sheets[static_cast<size_t>(needed)] = &sheet(gauge, needed);
        }
    }
    return rebuild_picture(entries, index, sheets, what + ": " + names_[gauge]);
}

}  // namespace bench
