#pragma once

// The samples of a run written as they are produced, so that an hour's run
// holds none of them: each goes at once to
//   - report.json's samples (kept in a file of their own until the end,
//     when report.json is written around them, byte for byte as if the
//     samples had been in its data all along),
//   - report_samples.js, which the page loads beside index.html
//     (window.reportSamples = JSON.parse('[...]')), so that index.html
//     carries no sample,
//   - report.csv: per sample, the frame, its time, every input by name and
//     every element value by gauge, element and value name.

#include "panel_session.h"
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

class report_stream {
public:
    report_stream(const std::filesystem::path& folder, const scenario& flight);

    // One sample ({"frame", "time", "gauges", "values", "variables"}) and
    // the values the scenario set at its frame.
    void add(const nlohmann::json& sample, const std::map<int32_t, double>& variables, const panel_session& session);
    size_t count() const { return count_; }
    uint64_t bytes() const { return bytes_; }

    // Writes report.json: `data` (which has no "samples") with the samples
    // in their place, and closes the other files. Throws bench_error.
    void finish(nlohmann::json data);

private:
    void write(std::ofstream& out, std::string_view text, const std::filesystem::path& file);
    void write_header(const panel_session& session);

    std::filesystem::path folder_;
    std::filesystem::path samples_file_;
    std::ofstream samples_;  // report.json's samples, as they stand there
    std::ofstream page_;     // report_samples.js
    std::ofstream table_;    // report.csv
    std::vector<int32_t> tokens_;  // the inputs, in report.csv's order
    size_t count_ = 0;
    uint64_t bytes_ = 0;
};

// A field of report.csv: quoted when it holds a comma, a quote, a line end
// or blanks at its ends.
std::string csv_field(std::string_view text);

}  // namespace bench
