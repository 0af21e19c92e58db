#pragma once

#include "output_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// A report folder built under a temporary name beside its final place and
// moved there only when complete; dropped if never completed, so that a
// failed run leaves the previous report (or nothing) rather than half of one.
//
// The final place must not exist, be an empty folder, or hold a previous
// report of the bench and nothing else, each file as its marker lists it (a
// report whose marker lists no files, from an earlier bench, only with
// `force`): the bench never deletes or overwrites anything it did not make. A lock beside the final place
// refuses a second run into it while this one lasts.
class report_folder {
public:
    report_folder(const std::filesystem::path& final_path, bool force);
    ~report_folder();
    report_folder(const report_folder&) = delete;
    report_folder& operator=(const report_folder&) = delete;

    const std::filesystem::path& path() const { return building_; }  // where to write meanwhile
    void complete();                                                 // replaces the final folder

    // Bytes written so far are kept within `megabytes`; each file written
    // is counted here, and bench_error is thrown past the budget.
    void set_disk_budget(int64_t megabytes) { budget_bytes_ = megabytes * 1024 * 1024; }
    void count_file(const std::filesystem::path& file);
    void count_bytes(int64_t bytes);

private:
    void check_final_place(bool at_completion) const;
    void remove_stale_folders() const;

    std::filesystem::path final_;
    std::string shown_;  // the place as the user gave it, for messages
    std::optional<output_lock> lock_;
    std::filesystem::path building_;
    bool force_ = false;
    bool completed_ = false;
    int64_t budget_bytes_ = INT64_MAX;
    int64_t written_bytes_ = 0;
    int64_t budget_megabytes() const { return budget_bytes_ / (1024 * 1024); }
};

}  // namespace bench
