#pragma once

// The bench's rules for what it writes: it writes into a folder that does
// not exist, is empty, or carries its own marker file, and deletes only what
// it made itself. Temporary names are unique to the process, so that runs
// side by side never take each other's half-written files.

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// The file inside every folder the bench made for its output.
inline constexpr const char* output_marker_name = ".gauge-bench-output";

// "-<process id>-<8 random hex digits>", for names such as "report.part-...".
std::string unique_suffix();

// `path` with a unique suffix that names nothing yet.
std::filesystem::path unused_sibling(const std::filesystem::path& path, const std::string& tag);

enum class output_folder_state {
    missing,        // nothing there
    empty,          // an empty folder
    bench_made,     // a folder holding the bench's marker
    someone_elses,  // a folder with other files and no marker
    not_a_folder,   // a file, a device, a link
};

output_folder_state inspect_output_folder(const std::filesystem::path& folder);

// Writes the marker into a folder the bench made or was given empty.
void mark_output_folder(const std::filesystem::path& folder);

// The folder for render's and click's pictures: made (with the marker) if
// missing or empty, taken as it is if the bench made it; anything else is
// refused with bench_error naming `option`.
void prepare_picture_folder(const std::filesystem::path& folder, const std::string& option);

// Held while a report is written to `target`: a lock file beside it, which a
// second run finds held and is refused. The operating system lets go of it if
// the process dies; the file is removed when the lock is released.
class output_lock {
public:
    explicit output_lock(const std::filesystem::path& target);
    ~output_lock();
    output_lock(const output_lock&) = delete;
    output_lock& operator=(const output_lock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

}  // namespace bench
