#pragma once

// A report folder read back: its data and every gauge's pictures as they
// were drawn, rebuilt from the sheets (or read whole from a --lossless run).

#include "picture_sheets.h"
#include "png_reading.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The picture of entry `index`: its key's pixels with the part laid over
// them ("over" with parts whose pixels are opaque or transparent is a copy of
// the opaque ones). Throws bench_error when an entry points outside its sheet.
rgba_image rebuild_picture(const std::vector<sheet_entry>& entries, size_t index,
                           const std::vector<const rgba_image*>& sheets, const std::string& what);

class report_reader {
public:
    // Reads report.json; throws bench_error naming the file or JSON path.
    explicit report_reader(const std::filesystem::path& folder);

    const nlohmann::json& data() const { return data_; }
    size_t gauge_count() const { return entries_.size(); }
    const std::string& gauge_name(size_t gauge) const { return names_[gauge]; }
    // Gauge `gauge`'s picture of sample `sample`; sheets are read once and kept.
    rgba_image picture(size_t gauge, size_t sample);

private:
    const rgba_image& sheet(size_t gauge, int sheet);

    std::filesystem::path folder_;
    nlohmann::json data_;
    std::vector<std::string> names_;
    std::vector<std::vector<sheet_entry>> entries_;
    std::vector<std::vector<std::string>> sheet_files_;
    std::map<std::pair<size_t, int>, rgba_image> sheets_;
};

}  // namespace bench
