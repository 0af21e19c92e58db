#include "child_process.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace validator {

struct child_process::platform {
    pid_t pid = -1;
    int output = -1;
    bool waited = false;
    int status = 0;
};

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : platform_(std::make_unique<platform>())
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int error = posix_spawn(&platform_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (error != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
    }
    platform_->output = pipe_ends[0];
}

child_process::~child_process()
{
    if (!platform_->waited) {
        kill();
        wait();
    }
    if (platform_->output >= 0) {
        close(platform_->output);
    }
}

child_process::read_status child_process::read_line(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (take_pending_line(line)) {
            return read_status::line;
        }
        if (ended_) {
            return read_status::ended;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return read_status::timed_out;
        }
        pollfd watch{platform_->output, POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            ended_ = true;
        } else if (ready > 0) {
            char chunk[4096];
            ssize_t got = read(platform_->output, chunk, sizeof chunk);
            if (got <= 0) {
                ended_ = true;
            } else {
                pending_.append(chunk, static_cast<size_t>(got));
            }
        }
    }
}

void child_process::kill()
{
    if (platform_->pid > 0 && !platform_->waited) {
        ::kill(platform_->pid, SIGKILL);
    }
}

int child_process::wait()
{
    if (!platform_->waited && platform_->pid > 0) {
        while (waitpid(platform_->pid, &platform_->status, 0) < 0 && errno == EINTR) {
        }
        platform_->waited = true;
    }
    return platform_->status;
}

bool child_process::exited_normally(int status, int& code)
{
    if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
        return true;
    }
    return false;
}

std::string child_process::describe_exit(int status)
{
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "status " + std::to_string(status);
}

std::filesystem::path current_executable()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

}  // namespace validator
