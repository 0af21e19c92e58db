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

enum class output_folder_state {
    missing,        // nothing there
    empty,          // an empty folder
    bench_made,     // holds exactly the files the bench's marker lists (or only a marker being written)
    unverified,     // a report of an earlier bench, whose marker lists no files: report files alone
    changed,        // the bench's marker, and files it did not write there (or changed since)
    someone_elses,  // a folder with other files and no marker
    not_a_folder,   // a file, a device, a link
};

struct output_folder_finding {
    output_folder_state state = output_folder_state::missing;
    std::string detail;  // for `changed`: the first file that is not as the bench wrote it, and how
};

output_folder_finding inspect_output_folder_closely(const std::filesystem::path& folder);
inline output_folder_state inspect_output_folder(const std::filesystem::path& folder)
{
    return inspect_output_folder_closely(folder).state;
}

// Writes the marker into a folder the bench made or was given empty.
void mark_output_folder(const std::filesystem::path& folder);

// Writes the marker with the list of every file now in `folder` (its path,
// size and a hash of its bytes): what the bench wrote there, against which
// the folder is checked file by file before it is replaced.
void record_output_files(const std::filesystem::path& folder);

// Refuses (bench_error) an output place that is one of the command's inputs,
// holds one or lies inside one: the output would replace what it is made from.
void refuse_output_over_input(const std::filesystem::path& output, const std::string& output_shown,
                              const std::filesystem::path& input, const std::string& input_shown);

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
