/*
 * Builds a report in a ".part" folder beside its final place and swaps it in by renaming, so the
 * final name changes only in complete().
 */
#include "report_folder.h"

#include "bench_error.h"

namespace bench {

namespace fs = std::filesystem;

report_folder::report_folder(const fs::path& final_path) : final_(fs::absolute(final_path).lexically_normal())
{
    // A path such as "out/" has an empty last part; without this step ".part" would become a name
    // inside the folder.
    if (final_.filename().empty()) {
        final_ = final_.parent_path();
    }
    building_ = final_;
    building_ += ".part";
    std::error_code error;
    fs::remove_all(building_, error);
    fs::create_directories(building_, error);
    if (error) {
        throw bench_error(building_.string() + ": cannot make the report folder (" + error.message() + ")");
    }
}

report_folder::~report_folder()
{
    if (!completed_) {
        std::error_code ignored;
        fs::remove_all(building_, ignored);
    }
}

void report_folder::complete()
{
    fs::path previous = final_;
    previous += ".old";
    std::error_code error;
    fs::remove_all(previous, error);
    // The previous report is set aside first, so it can be put back if the second rename fails. It
    // is deleted only once the new one is in place.
    if (fs::exists(final_)) {
        fs::rename(final_, previous, error);
        if (error) {
            throw bench_error(final_.string() + ": cannot replace the previous report (" + error.message() + ")");
        }
    }
    fs::rename(building_, final_, error);
    if (error) {
        std::error_code ignored;
        fs::rename(previous, final_, ignored);
        throw bench_error(final_.string() + ": cannot move the finished report into place (" + error.message() + ")");
    }
    completed_ = true;
    fs::remove_all(previous, error);
}

}  // namespace bench
