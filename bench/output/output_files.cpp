#include "output_files.h"

#include "bench_error.h"
#include "text_file.h"
#include "unique_names.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr const char* marker_text = "This folder was made by gauge-bench for its output; gauge-bench may replace it.\n";
constexpr const char* lock_signature = "gauge-bench lock\n";

constexpr const char* manifest_line = "file ";
constexpr int deepest_folder = 8;
constexpr size_t most_files = 200000;

// FNV-1a over the bytes, as 16 hex digits; -1 (as text "unreadable") when the
// file cannot be read.
std::string content_hash(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "unreadable";
    }
    uint64_t hash = 14695981039346656037ull;
    char piece[65536];
    while (in) {
        in.read(piece, sizeof piece);
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(piece[i])) * 1099511628211ull;
        }
    }
    if (in.bad()) {
        return "unreadable";
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string relative_name(const fs::path& file, const fs::path& folder)
{
    const std::u8string text = file.lexically_relative(folder).generic_u8string();
    return std::string(text.begin(), text.end());
}

struct listed_file {
    uintmax_t size = 0;
    std::string hash;
};

// Every file under `folder` but the marker: regular files by their relative
// name; `odd` names the first link, device or folder too deep, if any.
struct folder_contents {
    std::vector<std::pair<std::string, fs::path>> files;
    std::string odd;
    bool unreadable = false;
};

void list_folder(const fs::path& root, const fs::path& folder, int depth, folder_contents& contents)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        const std::string name = relative_name(path, root);
        if (depth == 0 && path.filename().string().starts_with(output_marker_name)) {
            continue;  // the marker, or one being written
        }
        fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_directory(status) && depth < deepest_folder) {
            list_folder(root, path, depth + 1, contents);
        } else if (fs::is_regular_file(status) && contents.files.size() < most_files) {
            contents.files.emplace_back(name, path);
        } else if (contents.odd.empty()) {
            contents.odd = name;
        }
        if (!contents.odd.empty()) {
            return;
        }
    }
    contents.unreadable = contents.unreadable || static_cast<bool>(error);
}

// The files a marker lists, or nothing when it lists none (an earlier bench's).
std::map<std::string, listed_file> listed_files(const std::string& marker)
{
    std::map<std::string, listed_file> listed;
    size_t at = 0;
    while (at < marker.size()) {
        size_t end = marker.find('\n', at);
        if (end == std::string::npos) {
            end = marker.size();
        }
        const std::string line = marker.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(manifest_line)) {
            continue;
        }
        // "file SIZE HASH NAME"
        const size_t size_end = line.find(' ', 5);
        const size_t hash_end = size_end == std::string::npos ? std::string::npos : line.find(' ', size_end + 1);
        if (hash_end == std::string::npos) {
            continue;
        }
        listed_file file;
        file.size = std::strtoull(line.substr(5, size_end - 5).c_str(), nullptr, 10);
        file.hash = line.substr(size_end + 1, hash_end - size_end - 1);
        listed[line.substr(hash_end + 1)] = file;
    }
    return listed;
}

// The names a report or a comparison of the bench is made of, for a folder
// whose marker lists no files: an earlier bench's, or one a run was killed
// while writing.
bool is_report_file_name(const std::string& name)
{
    if (name == "index.html" || name == "report.js" || name == "report.json" || name == "compare.json") {
        return true;
    }
    // What run writes as it flies: the samples for report.json, the page and report.csv.
    if (name == "report.json.samples.part" || name == "report_samples.js" || name == "report.csv") {
        return true;
    }
    if (name.find('/') == std::string::npos) {
        return name.starts_with("Window") && name.ends_with(".png");
    }
    if (name.starts_with("frames/")) {
        return name.find('/', 7) == std::string::npos && name.ends_with(".png");
    }
    return name == "uplot/uPlot.iife.min.js" || name == "uplot/uPlot.min.css" || name == "uplot/LICENSE";
}

output_folder_finding changed(std::string detail)
{
    return {output_folder_state::changed, std::move(detail)};
}

// A folder with the marker: the bench's when it holds nothing but what the
// marker lists, each file as it was written.
output_folder_finding check_marked_folder(const fs::path& folder)
{
    std::string marker;
    try {
        marker = read_text_file(folder / output_marker_name, "marker", size_t{64} << 20);
    } catch (const bench_error&) {
        return changed(std::string(output_marker_name) + " cannot be read");
    }
    folder_contents contents;
    list_folder(folder, folder, 0, contents);
    if (!contents.odd.empty()) {
        return changed(contents.odd + " is a link, a device or a folder nested too deep, which the bench does not "
                                      "write");
    }
    if (contents.unreadable) {
        return changed("a folder inside cannot be read");
    }
    const std::map<std::string, listed_file> listed = listed_files(marker);
    if (listed.empty()) {
        for (const auto& [name, path] : contents.files) {
            if (!is_report_file_name(name)) {
                return changed(name + " is not a file of a report");
            }
        }
        return {contents.files.empty() ? output_folder_state::bench_made : output_folder_state::unverified, ""};
    }
    for (const auto& [name, path] : contents.files) {
        auto found = listed.find(name);
        if (found == listed.end()) {
            return changed(name + " was not written there by the bench");
        }
        std::error_code error;
        if (fs::file_size(path, error) != found->second.size || error || content_hash(path) != found->second.hash) {
            return changed(name + " was changed after the bench wrote it");
        }
    }
    return {output_folder_state::bench_made, ""};
}

// A report written before the bench marked its folders: index.html,
// report.json, the window stills and frames/ of pictures, and nothing else.
bool is_unmarked_report(const fs::path& folder)
{
    std::error_code error;
    bool has_page = false;
    bool has_data = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        bool file = entry.is_regular_file(error) && !entry.is_symlink(error);
        if (file && name == "index.html") {
            has_page = true;
        } else if (file && name == "report.json") {
            has_data = true;
        } else if (file && name.starts_with("Window") && name.ends_with(".png")) {
        } else if (name == "frames" && entry.is_directory(error) && !entry.is_symlink(error)) {
            for (const fs::directory_entry& picture : fs::directory_iterator(entry.path(), error)) {
                if (!picture.is_regular_file(error) || picture.is_symlink(error) ||
                    picture.path().extension() != ".png") {
                    return false;
                }
            }
        } else {
            return false;
        }
    }
    return !error && has_page && has_data;
}

}  // namespace

output_folder_finding inspect_output_folder_closely(const fs::path& folder)
{
    std::error_code error;
    fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
        return {output_folder_state::missing, ""};
    }
    if (!fs::is_directory(status)) {
        return {output_folder_state::not_a_folder, ""};
    }
    if (fs::is_regular_file(fs::symlink_status(folder / output_marker_name, error))) {
        return check_marked_folder(folder);
    }
    if (is_unmarked_report(folder)) {
        return {output_folder_state::unverified, ""};
    }
    fs::directory_iterator entries(folder, error);
    if (error) {
        return {output_folder_state::someone_elses, ""};
    }
    // A folder that holds nothing but the marker another bench is writing at
    // this moment (under its part name) is that bench's: renders into one new
    // folder may start together.
    bool empty = true;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error || !entries->path().filename().string().starts_with(output_marker_name)) {
            return {output_folder_state::someone_elses, ""};
        }
        empty = false;
    }
    if (error) {
        return {output_folder_state::someone_elses, ""};
    }
    return {empty ? output_folder_state::empty : output_folder_state::bench_made, ""};
}

void record_output_files(const fs::path& folder)
{
    folder_contents contents;
    list_folder(folder, folder, 0, contents);
    std::sort(contents.files.begin(), contents.files.end());
    std::string text = marker_text;
    for (const auto& [name, path] : contents.files) {
        if (name.find('\n') != std::string::npos) {
            continue;  // not a name the bench writes; unlisted, it keeps the folder from being replaced
        }
        std::error_code error;
        text += manifest_line + std::to_string(fs::file_size(path, error)) + " " + content_hash(path) + " " + name +
                "\n";
    }
    write_text_file(folder / output_marker_name, text);
}

namespace {

// Whether `inner` is `outer` or lies inside it, as the file system resolves both.
bool place_holds(const fs::path& outer, const fs::path& inner)
{
    std::error_code error;
    const fs::path a = fs::weakly_canonical(fs::absolute(outer, error), error).lexically_normal();
    const fs::path b = fs::weakly_canonical(fs::absolute(inner, error), error).lexically_normal();
    auto [end_a, end_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return end_a == a.end() || (std::next(end_a) == a.end() && end_a->empty());
}

}  // namespace

void refuse_output_over_input(const fs::path& output, const std::string& output_shown, const fs::path& input,
                              const std::string& input_shown)
{
    if (output.empty() || input.empty()) {
        return;
    }
    if (place_holds(output, input) || place_holds(input, output)) {
        throw bench_error(output_shown + ": is the input " + input_shown + ", holds it or lies inside it; "
                          "the bench writes no output over what it reads: give another --out");
    }
}

void mark_output_folder(const fs::path& folder)
{
    write_text_file(folder / output_marker_name, marker_text);
}

void prepare_picture_folder(const fs::path& folder, const std::string& option)
{
    if (folder.empty()) {
        throw bench_error(option + " \"\": expected a folder name for the pictures");
    }
    switch (inspect_output_folder(folder)) {
    case output_folder_state::missing: {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw bench_error(folder.string() + ": cannot make the folder for the pictures (" + error.message() + ")");
        }
        mark_output_folder(folder);
        return;
    }
    case output_folder_state::empty:
        mark_output_folder(folder);
        return;
    case output_folder_state::bench_made:
    case output_folder_state::unverified:
    case output_folder_state::changed:
        return;  // the bench's marker: pictures of the same names are replaced, nothing else is touched
    case output_folder_state::someone_elses:
        throw bench_error(folder.string() + ": expected a new or empty folder for the pictures, or one gauge-bench " +
                          "made; this one holds other files, and the bench writes into no folder it did not make");
    case output_folder_state::not_a_folder:
        throw bench_error(folder.string() + ": expected a folder for the pictures, but it is a file or a link");
    }
}

output_lock::output_lock(const fs::path& target)
{
    file_ = target;
    file_ += ".gauge-bench-lock";
    const std::string held = target.string() + ": another gauge-bench is writing there now (its lock is " +
                             file_.string() + "); wait for it to end, or write elsewhere";
    const std::string foreign = file_.string() + ": expected gauge-bench's lock file, but the file there is not one; "
                                                 "the bench leaves it alone";
#if defined(_WIN32)
    // No sharing: a second run cannot open it while this one holds it; and
    // the file goes when the handle closes, also if the process is killed.
    const std::wstring name = file_.wstring();
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        HANDLE existing = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) {
            throw bench_error(GetLastError() == ERROR_SHARING_VIOLATION ? held : foreign);
        }
        char head[32] = {};
        DWORD got = 0;
        ReadFile(existing, head, sizeof head - 1, &got, nullptr);
        CloseHandle(existing);
        if (std::string(head, got).rfind(lock_signature, 0) != 0) {
            throw bench_error(foreign);
        }
        // Left by a run that could not remove it: take it over.
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw bench_error(GetLastError() == ERROR_SHARING_VIOLATION
                              ? held
                              : file_.string() + ": cannot make the lock file (error " + std::to_string(GetLastError()) + ")");
    }
    std::string text = std::string(lock_signature) + "process " + std::to_string(process_id()) + "\n";
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    handle_ = handle;
#else
    while (true) {
        int descriptor = open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (descriptor < 0 && errno == EEXIST) {
            descriptor = open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (descriptor < 0) {
                if (errno == ENOENT) {
                    continue;  // released meanwhile
                }
                throw bench_error(foreign);
            }
            char head[32] = {};
            ssize_t got = pread(descriptor, head, sizeof head - 1, 0);
            bool ours = got >= 0 && std::string(head, static_cast<size_t>(got)).rfind(lock_signature, 0) == 0;
            // An empty file is one a run has just made and not yet signed.
            if (!ours && got != 0) {
                close(descriptor);
                throw bench_error(foreign);
            }
        }
        if (descriptor < 0) {
            throw bench_error(file_.string() + ": cannot make the lock file (" + std::strerror(errno) + ")");
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            close(descriptor);
            throw bench_error(held);
        }
        // The holder before us may have removed the file after we opened
        // it: then the lock is on a file nobody else will find.
        struct stat held_file {};
        struct stat named_file {};
        if (fstat(descriptor, &held_file) != 0 || stat(file_.c_str(), &named_file) != 0 ||
            held_file.st_ino != named_file.st_ino || held_file.st_dev != named_file.st_dev) {
            close(descriptor);
            continue;
        }
        std::string text = std::string(lock_signature) + "process " + std::to_string(process_id()) + "\n";
        if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, text.data(), text.size(), 0) < 0) {
            close(descriptor);
            throw bench_error(file_.string() + ": cannot write the lock file (" + std::strerror(errno) + ")");
        }
        descriptor_ = descriptor;
        return;
    }
#endif
}

output_lock::~output_lock()
{
#if defined(_WIN32)
    CloseHandle(static_cast<HANDLE>(handle_));
#else
    // Removed while still held, so that no one locks the file in between.
    unlink(file_.c_str());
    close(descriptor_);
#endif
}

}  // namespace bench
