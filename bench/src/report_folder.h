#pragma once

#include <filesystem>

namespace bench {

// A report folder built under a temporary name beside its final place and
// moved there only when complete; dropped if never completed, so that a
// failed run leaves the previous report (or nothing) rather than half of one.
class report_folder {
public:
    explicit report_folder(const std::filesystem::path& final_path);
    ~report_folder();
    report_folder(const report_folder&) = delete;
    report_folder& operator=(const report_folder&) = delete;

    const std::filesystem::path& path() const { return building_; }  // where to write meanwhile
    void complete();                                                 // replaces the final folder

private:
    std::filesystem::path final_;
    std::filesystem::path building_;
    bool completed_ = false;
};

}  // namespace bench
