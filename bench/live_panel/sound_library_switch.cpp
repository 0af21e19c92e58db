#include "live_panel.h"

#include "bench_error.h"
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>


namespace bench {
namespace {

namespace fs = std::filesystem;

// Written into each folder as it is made: what a later workbench checks
// before it removes the folder of one that died.
const char* const owner_file = "gauge-bench-owner.txt";
const char* const modules_folder = "modules";  // the copies of the modules the live panel runs from

std::string owner_text(unsigned long process)
{
    return "made by gauge-bench serve, process " + std::to_string(process) + " (" + platform::system_name() + ")\n";
}

// Alive, or perhaps alive: only a process surely gone lets go of its folder.
// This one has made no folder yet, so one with its number is a dead
// process's whose number came round again (Wine gives out few).
bool process_may_live(unsigned long process)
{
    if (process == platform::this_process()) {
        return false;
    }
    return platform::process_may_live(process);
}

// The live panel's modules folder: numbered folders, each with at most one
// file (a module's copy under its own name), and nothing else.
bool only_module_copies(const fs::path& modules)
{
    std::error_code error;
    if (fs::symlink_status(modules, error).type() != fs::file_type::directory) {
        return false;
    }
    static const std::regex numbered("[0-9]{1,9}");
    for (const fs::directory_entry& copy : fs::directory_iterator(modules, error)) {
        if (copy.symlink_status(error).type() != fs::file_type::directory ||
            !std::regex_match(copy.path().filename().string(), numbered)) {
            return false;
        }
        int files = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(copy.path(), error)) {
            if (file.symlink_status(error).type() != fs::file_type::regular || ++files > 1) {
                return false;
            }
        }
    }
    return !error;
}

bool ours_to_remove(const fs::path& folder, unsigned long process)
{
    std::error_code error;
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory) {
        return false;
    }
    if (!platform::owned_by_this_user(folder)) {
        return false;
    }
    const fs::path owner = folder / owner_file;
    if (fs::symlink_status(owner, error).type() != fs::file_type::regular || fs::file_size(owner, error) > 200) {
        return false;
    }
    std::ifstream in(owner, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text != owner_text(process) || process_may_live(process)) {
        return false;
    }
    // Nothing in it but what a workbench puts there: the library's copy,
    // a copy half made, copies renamed away.
    static const std::regex ours(std::string("gauge-bench-owner\\.txt|") +
                                 standin::sound_library_file_name().string() + "(\\.partial)?|gone-[0-9]{1,9}\\.bin");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename() == modules_folder && only_module_copies(entry.path())) {
            continue;  // the copies the modules ran from
        }
        if (entry.symlink_status(error).type() != fs::file_type::regular ||
            !std::regex_match(entry.path().filename().string(), ours)) {
            return false;
        }
    }
    return !error;
}

// The folders of earlier workbenches that ended without removing theirs
// (killed, or crashed): each only when its owner is gone and it holds only
// what a workbench puts there.
void remove_folders_left_behind()
{
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        return;
    }
    static const std::regex name("gauge-bench-live-([0-9]{1,9})-[0-9]{1,10}");
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, fs::directory_options::skip_permission_denied, error)) {
        std::smatch match;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, match, name) && ours_to_remove(entry.path(), std::stoul(match[1].str()))) {
            left.push_back(entry.path());
        }
    }
    for (const fs::path& folder : left) {
        fs::remove_all(folder / modules_folder, error);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            fs::remove(entry.path(), error);
        }
        fs::remove(folder, error);
    }
}

// A folder of our own for the library's copy, named so that two workbenches
// never share one.
std::filesystem::path make_own_folder()
{
    remove_folders_left_behind();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned long process = platform::this_process();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("gauge-bench-live-" + std::to_string(process) + "-" +
                                        std::to_string((stamp + attempt) & 0xffffff));
        if (std::filesystem::create_directory(folder)) {
            std::ofstream(folder / owner_file, std::ios::binary) << owner_text(process);
            return folder;
        }
    }
    throw bench_error("cannot make a folder for the sound library in " + std::filesystem::temp_directory_path().string());
}

}  // namespace

sound_library_switch::sound_library_switch(std::filesystem::path stand_in)
    : folder_(make_own_folder()), placement_(std::move(stand_in), folder_)
{
    platform::search_libraries_in(folder_);
    set_present(available());
}

sound_library_switch::~sound_library_switch()
{
    std::error_code ignored;
    platform::stop_searching_libraries_in(folder_);
    // Only what this switch put there: the copy and its retired copies.
    std::filesystem::remove(placement_.file(), ignored);
    for (const std::filesystem::path& retired : retired_) {
        std::filesystem::remove(retired, ignored);
    }
    std::filesystem::remove(folder_ / owner_file, ignored);
    std::filesystem::remove(folder_, ignored);
}

void sound_library_switch::set_present(bool present)
{
    if (present) {
        placement_.place();
    } else if (std::optional<std::filesystem::path> retired = placement_.take_away()) {
        retired_.push_back(*retired);
    }
    present_ = present;
}

}  // namespace bench
