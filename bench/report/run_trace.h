#pragma once

// `run --trace`: every call the modules make over the run, written as it
// happens to trace.jsonl in the report folder (one JSON object a line, as
// bench/README.md describes), its bytes counted against the report's disk
// budget; and for the report's page, the calls of the sampled frames (the
// frames whose pictures are kept, so the picture budget bounds them too) and
// each gauge's declared tables, drawn on its dial.

#include "panel_session.h"
#include "report_folder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <string>

namespace bench {

// The most calls of sampled frames the report's page holds; trace.jsonl holds them all.
inline constexpr size_t most_trace_entries_on_the_page = 20'000;

class run_trace_file {
public:
    // Starts the trace; `frames` and `every` say which frames are sampled.
    run_trace_file(report_folder& folder, int frames, int every);
    ~run_trace_file();
    run_trace_file(const run_trace_file&) = delete;
    run_trace_file& operator=(const run_trace_file&) = delete;

    // After each frame, outside the modules' code: the bytes written are
    // counted against the disk budget, which throws bench_error past it.
    void check();
    // Stops the trace and closes the file; the last bytes counted.
    void finish();

    // {"file", "entries", "dropped_from_page", "kinds", "shown"}: what the report's data holds.
    nlohmann::json report_json() const;

private:
    void write(const nlohmann::ordered_json& line, int64_t frame);

    report_folder& folder_;
    std::ofstream file_;
    int frames_;
    int every_;
    int64_t pending_bytes_ = 0;
    bool overflowed_ = false;
    bool finished_ = false;
    uint64_t entries_ = 0;
    std::map<std::string, uint64_t> kinds_;
    nlohmann::json shown_ = nlohmann::json::array();
    uint64_t not_shown_ = 0;
};

// Each gauge's declared tables, for the report's switch.
nlohmann::json report_tables_json(const panel_session& session);

// The report's page with the x-ray's scripts added: the trace on its time
// line and the switch for the tables on the dials; and the scripts, written
// beside it.
std::string with_report_xray(std::string page);
void write_report_xray_files(const std::filesystem::path& folder);

}  // namespace bench
