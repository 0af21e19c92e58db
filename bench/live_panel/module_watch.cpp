/*
 * Loads modules from copies, so that their own files can be rebuilt meanwhile, and reports when
 * those files change. copy_to_load() starts watching a file and returns the copy to load. look()
 * is then called repeatedly; it waits until a changed file holds still, compares its bytes with
 * the last ones taken, and makes a new copy if they differ. The caller answers a rebuilt change
 * with loaded() or refused(), which settles which copy is deleted. The copies live in one folder
 * that goes with the object.
 */
#include "module_watch.h"

#include "bench_error.h"

#include <fstream>
#include <iterator>

namespace bench {

namespace fs = std::filesystem;

namespace {

// The whole file, or nothing with the reason.
std::optional<std::string> read_module_file(const fs::path& file, std::string& problem)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        problem = file.string() + ": not a regular file";
        return std::nullopt;
    }
    uintmax_t size = fs::file_size(file, error);
    if (error) {
        problem = file.string() + ": " + error.message();
        return std::nullopt;
    }
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (size > largest_module_file) {
        problem = file.string() + ": " + std::to_string(size) + " bytes, expected a module file of at most " +
                  std::to_string(largest_module_file) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    bytes.resize(static_cast<size_t>(size));
    // A file that became shorter since its size was taken fails here too, because read() must
    // deliver all the bytes asked for.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        problem = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

void remove_quietly(const fs::path& file)
{
    std::error_code ignored;
    // An empty path stands for an entry that has no copy yet.
    if (!file.empty()) {
        fs::remove(file, ignored);  // a file still mapped (Windows) goes with the folder
    }
}

}  // namespace

module_watch::module_watch(fs::path folder, std::chrono::milliseconds settle)
    : folder_(std::move(folder)), settle_(settle)
{
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        throw bench_error(folder_.string() + ": cannot make the folder for the modules' copies: " + error.message());
    }
}

// Deletes the folder with all it holds, so it must be one that nothing else keeps files in.
module_watch::~module_watch()
{
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// The counter is raised first, so the first copy goes to folder "1" and the next to "2". A new
// copy therefore never overwrites one that is still loaded, and two modules of the same file name
// do not collide.
fs::path module_watch::copy_of(const fs::path& file, const std::string& bytes)
{
    // A folder for each copy: the module keeps its own file name.
    fs::path folder = folder_ / std::to_string(++copies_);
    fs::path copy = folder / file.filename();
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    // Flushed here so that a failed write is noticed now and not lost when the stream closes.
    if (error || !out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        throw bench_error(copy.string() + ": cannot write the copy of " + file.string() + " to load");
    }
    return copy;
}

fs::path module_watch::copy_to_load(const fs::path& file)
{
    std::string problem;
    std::optional<std::string> bytes = read_module_file(file, problem);
    if (!bytes) {
        throw bench_error(problem);
    }
    std::error_code error;
    signature seen{bytes->size(), fs::last_write_time(file, error)};
    fs::path copy = copy_of(file, *bytes);
    // Makes an empty entry for a file not watched before; for one asked for again, its earlier
    // copy is deleted next.
    watched& entry = files_[file];
    remove_quietly(entry.copy);
    entry = watched{std::move(*bytes), seen, copy};
    return copy;
}

// A change is taken up only after the file's size and time stayed the same for the settle time.
// With 500 ms, a change seen at 0 ms and another at 200 ms restart the wait, and the first look
// from 700 ms on reads the file.
std::vector<module_watch::change> module_watch::look(std::chrono::steady_clock::time_point now)
{
    std::vector<change> changes;
    for (auto& [file, entry] : files_) {
        // One look at the file: its type, size and time together.
        std::error_code error;
        fs::directory_entry about(file, error);
        bool present = !error && about.is_regular_file(error);
        if (!present) {
            // The flag makes a removal reported once, not at every look.
            if (!entry.removed) {
                entry.removed = true;
                entry.settling.reset();
                changes.push_back({file, change::removed});
            }
            continue;
        }
        signature current{about.file_size(error), about.last_write_time(error)};
        if (error) {
            continue;  // gone again meanwhile
        }
        // A file that came back goes on even if its size and time are as before, since only the
        // steps below clear the removed flag.
        if (current == entry.seen && !entry.removed) {
            entry.settling.reset();
            continue;
        }
        if (!entry.settling || !(*entry.settling == current)) {
            entry.settling = current;  // still being written, or just written: wait
            entry.settling_since = now;
            continue;
        }
        if (now - entry.settling_since < settle_) {
            continue;
        }
        entry.settling.reset();
        entry.removed = false;
        std::string problem;
        std::optional<std::string> bytes = read_module_file(file, problem);
        if (!bytes) {
            // Remembered as seen, so the same unreadable file is not reported at every look; it is
            // tried again when its size or time changes.
            entry.seen = current;
            changes.push_back({file, change::unreadable, {}, problem});
            continue;
        }
        if (*bytes == entry.bytes) {
            entry.seen = current;  // touched, or put back as it was
            continue;
        }
        change rebuilt{file, change::rebuilt};
        try {
            rebuilt.copy = copy_of(file, *bytes);
        } catch (const bench_error& failure) {
            entry.seen = current;
            changes.push_back({file, change::unreadable, {}, failure.what()});
            continue;
        }
        // Recorded before the caller has tried the copy. A refused build is thus not offered again
        // until the bytes change, and going back to the build before it counts as a rebuild.
        entry.bytes = std::move(*bytes);
        entry.seen = current;
        changes.push_back(std::move(rebuilt));
    }
    return changes;
}

void module_watch::loaded(const change& done)
{
    auto found = files_.find(done.file);
    if (found != files_.end()) {
        // The earlier copy can go only now, when the new one has taken its place.
        remove_quietly(found->second.copy);
        found->second.copy = done.copy;
    }
}

void module_watch::refused(const change& done)
{
    // Only the new copy goes. The entry still names the copy loaded before, which the gauges keep
    // running from.
    remove_quietly(done.copy);
}

}  // namespace bench
