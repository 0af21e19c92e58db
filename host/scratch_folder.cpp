/*
 * Makes a folder for each object below a process-wide root and enters it; since the working
 * directory belongs to the whole process, objects whose lives overlap must go in reverse order for
 * previous_ to lead back to a folder that still exists.
 */
#include "scratch_folder.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace standin {
namespace {

std::filesystem::path& root_in_use()
{
    static std::filesystem::path root;
    return root;
}

unsigned long process_id()
{
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

void set_scratch_root(const std::filesystem::path& root)
{
    root_in_use() = root;
}

std::filesystem::path scratch_root()
{
    return root_in_use().empty() ? std::filesystem::temp_directory_path() : root_in_use();
}

scratch_folder::scratch_folder(const std::string& name_prefix, const std::filesystem::path& parent)
    : previous_(std::filesystem::current_path())
{
    static std::atomic<int> counter{0};
    path_ = (parent.empty() ? scratch_root() : parent) /
            (name_prefix + std::to_string(process_id()) + "-" + std::to_string(counter++));
    // A process id can be reused, so a folder left by an ended process may already have this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
#if defined(_WIN32)
    search_cookie_ = AddDllDirectory(path_.wstring().c_str());
#endif
}

scratch_folder::~scratch_folder()
{
#if defined(_WIN32)
    if (search_cookie_ != nullptr) {
        RemoveDllDirectory(search_cookie_);
    }
#endif
    std::error_code ignored;
    // Left before removal, since Windows does not delete a current directory; the error code keeps
    // a failure from throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace standin
