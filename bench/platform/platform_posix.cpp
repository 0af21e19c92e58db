/*
 * Answers the platform questions through POSIX calls and Linux's /proc. The library search works
 * by moving the whole process's working folder, so relative paths elsewhere move with it. Signals
 * reach the program through one shared pointer to the caller's flag.
 */
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace bench::platform {

unsigned long this_process()
{
    return static_cast<unsigned long>(getpid());
}

bool process_may_live(unsigned long process)
{
    // Signal 0 sends nothing and only tests for the process. Larger numbers would turn negative as
    // pid_t, which kill takes for a group.
    return process > 0x7fffffffUL || kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

bool owned_by_this_user(const std::filesystem::path& folder)
{
    struct stat about {};
    // A symbolic link is judged by its own owner, not its target's.
    return lstat(folder.c_str(), &about) == 0 && about.st_uid == getuid();
}

const char* system_name()
{
    return "linux";
}

std::filesystem::path program_file()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

bool under_wine()
{
    return false;
}

void search_libraries_in(const std::filesystem::path& folder)
{
    // The modules' loader looks in the working folder only.
    std::filesystem::current_path(folder);
}

void stop_searching_libraries_in(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::current_path(folder.parent_path(), ignored);
}

namespace {

std::atomic<bool>* interrupt_flag = nullptr;

void on_signal(int)
{
    *interrupt_flag = true;
}

}  // namespace

void catch_interrupts(std::atomic<bool>& flag)
{
    // Set before the handlers, which dereference it unchecked; the flag must outlive them.
    interrupt_flag = &flag;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace bench::platform
