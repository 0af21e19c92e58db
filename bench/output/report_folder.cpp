#include "report_folder.h"

#include "bench_error.h"
#include "fault_handler.h"
#include "unique_names.h"

#include <algorithm>

namespace bench {

namespace fs = std::filesystem;

namespace {

// Whether `inner` is `outer` or lies inside it.
bool holds(const fs::path& outer, const fs::path& inner)
{
    std::error_code error;
    fs::path a = fs::weakly_canonical(outer, error);
    fs::path b = fs::weakly_canonical(inner, error);
    auto [end_a, end_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return end_a == a.end() || (std::next(end_a) == a.end() && end_a->empty());
}

}  // namespace

report_folder::report_folder(const fs::path& final_path, bool force) : shown_(final_path.string()), force_(force)
{
    if (final_path.empty()) {
        throw bench_error("--out \"\": expected a folder name for the report");
    }
    final_ = fs::absolute(final_path).lexically_normal();
    if (final_.filename().empty()) {
        final_ = final_.parent_path();
    }
    std::error_code error;
    if (holds(final_, fs::current_path(error))) {
        throw bench_error(final_path.string() + ": expected a report folder that does not hold the current folder");
    }
    fs::create_directories(final_.parent_path(), error);
    if (error) {
        throw bench_error(final_.parent_path().string() + ": cannot make the folder for the report (" +
                          error.message() + ")");
    }
    lock_.emplace(final_);
    remove_stale_folders();
    check_final_place(false);
    building_ = unused_sibling(final_, ".part");
    if (!fs::create_directory(building_, error) || error) {
        throw bench_error(building_.string() + ": cannot make the report folder (" + error.message() + ")");
    }
    mark_output_folder(building_);
    // A module faulting mid-run ends the program without unwinding: this
    // folder and the lock go with it all the same.
    set_fault_cleanup(building_, lock_->file());
}

report_folder::~report_folder()
{
    clear_fault_cleanup();
    if (!completed_) {
        // Made by this run under a name of its own: nobody else's files.
        std::error_code ignored;
        fs::remove_all(building_, ignored);
    }
}

// A run that was killed, or stopped by a faulting module, leaves its
// "<out>.part-..." (or "<out>.old-...") behind. With the lock held no other
// run is writing to this place, so those that carry the bench's marker are
// leftovers of its own and go.
void report_folder::remove_stale_folders() const
{
    std::error_code error;
    const std::string name = final_.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(final_.parent_path(), error)) {
        const std::string sibling = entry.path().filename().string();
        bool ours = sibling.starts_with(name + ".part-") || sibling.starts_with(name + ".old-");
        const output_folder_state state = ours ? inspect_output_folder(entry.path()) : output_folder_state::missing;
        if (state == output_folder_state::bench_made || state == output_folder_state::unverified) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

void report_folder::check_final_place(bool at_completion) const
{
    const std::string rule = "; the bench writes a report only into a new or empty folder, or over a report of its "
                             "own that holds nothing but what it wrote there";
    const std::string now = at_completion ? " (it changed while the report was being made)" : "";
    const output_folder_finding found = inspect_output_folder_closely(final_);
    switch (found.state) {
    case output_folder_state::missing:
    case output_folder_state::empty:
    case output_folder_state::bench_made:
        return;
    case output_folder_state::unverified:
        if (!force_) {
            throw bench_error(shown_ + ": holds a previous report of gauge-bench that does not list its files; give "
                              "--force to replace it");
        }
        return;
    case output_folder_state::changed:
        throw bench_error(shown_ + ": holds a report of gauge-bench, but " + found.detail + now +
                          "; the bench replaces a folder only when it holds nothing but what it wrote, also with "
                          "--force: move that out, or write elsewhere");
    case output_folder_state::someone_elses:
        throw bench_error(shown_ + ": is a folder gauge-bench did not make (it holds other files)" + now +
                          rule);
    case output_folder_state::not_a_folder:
        throw bench_error(shown_ + ": is a file or a link, not a report folder" + now + rule);
    }
}

void report_folder::count_file(const fs::path& file)
{
    std::error_code error;
    uintmax_t size = fs::file_size(file, error);
    count_bytes(error ? 0 : static_cast<int64_t>(size));
}

void report_folder::count_bytes(int64_t bytes)
{
    written_bytes_ += bytes;
    if (written_bytes_ > budget_bytes_) {
        throw bench_error(shown_ + ": the report has grown past its disk budget of " +
                          std::to_string(budget_megabytes()) +
                          " MB; sample fewer frames (--every) or raise the budget with --max-megabytes");
    }
}

void report_folder::complete()
{
    check_final_place(true);
    // What this run wrote, listed in its marker: the folder is the bench's to
    // replace next time only while it holds exactly these files.
    record_output_files(building_);
    std::error_code error;
    fs::path previous;
    switch (inspect_output_folder(final_)) {
    case output_folder_state::empty:
        fs::remove(final_, error);  // removes an empty folder only
        break;
    case output_folder_state::bench_made:
    case output_folder_state::unverified:
        previous = unused_sibling(final_, ".old");
        fs::rename(final_, previous, error);
        break;
    default:
        break;
    }
    if (error) {
        throw bench_error(shown_ + ": cannot replace the previous report (" + error.message() + ")");
    }
    fs::rename(building_, final_, error);
    if (error) {
        std::error_code ignored;
        if (!previous.empty()) {
            fs::rename(previous, final_, ignored);
        }
        throw bench_error(shown_ + ": cannot move the finished report into place (" + error.message() + ")");
    }
    completed_ = true;
    if (!previous.empty()) {
        // The bench's own previous report, moved aside under a name of this run's.
        fs::remove_all(previous, error);
    }
}

}  // namespace bench
