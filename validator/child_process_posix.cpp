/*
 * Runs a worker through posix_spawn and reads its output and optional report channel through
 * pipes. The parent's side starts in start(), which stores the read ends; read_more() then moves
 * bytes from them into the streams that read_line takes its lines from. An ended stream is no
 * longer polled, and once both have ended there is nothing left to read. kill() and wait() end and
 * reap the worker, and the destructor does both if no one has waited. The worker's side is
 * report_channel, which adopts the descriptor number given on the command line.
 */
#include "child_process.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace validator {
namespace {

// The number the report channel has in the child, whatever it has here.
constexpr int child_report_descriptor = 3;

// Both ends close on exec, so that a worker started at the same moment by
// another thread holds no end of this one's pipes and cannot keep them open.
void make_pipe(int ends[2], const char* what)
{
    // pipe2 sets the flag as it makes the pipe; setting it in a second call would leave a moment
    // in which another thread's spawn could copy the ends.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe for ") + what + ": " + std::strerror(errno));
    }
}

void close_all(std::initializer_list<int> descriptors)
{
    for (int descriptor : descriptors) {
        // Negative entries are skipped, so callers can list the report ends even when no report
        // pipe was made.
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

}  // namespace

struct child_process::platform {
    // Stays -1 until the spawn succeeds; kill() and wait() do nothing for such a pid.
    pid_t pid = -1;
    int read_ends[2] = {-1, -1};  // by channel
    bool waited = false;
    int status = 0;
};

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : child_process(program, arguments, "")
{
}

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::string& channel_option)
    : has_report_channel_(!channel_option.empty())
{
    // start() reads has_report_channel_, which is why the initializer list sets it first.
    start(program, arguments, channel_option);
}

void child_process::start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::string& channel_option)
{
    platform_ = std::make_unique<platform>();
    int output[2];
    make_pipe(output, "the output");
    int report[2] = {-1, -1};
    if (has_report_channel_) {
        try {
            make_pipe(report, "the report channel");
        } catch (...) {
            close_all({output[0], output[1]});
            throw;
        }
        // Above the number it takes in the child, so that the move to it is a
        // real dup2 (which clears close-on-exec on the copy).
        int moved = fcntl(report[1], F_DUPFD_CLOEXEC, child_report_descriptor + 1);
        // The copy replaces the original write end: one that was made as 3 is 4 or higher from
        // here on.
        close(report[1]);
        report[1] = moved;
        if (moved < 0) {
            close_all({output[0], output[1], report[0]});
            throw std::runtime_error(std::string("cannot make a report channel: ") + std::strerror(errno));
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    // A worker that reads its input meets the end of file at once instead of waiting on the
    // parent's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (has_report_channel_) {
        posix_spawn_file_actions_adddup2(&actions, report[1], child_report_descriptor);
        all.push_back(channel_option);
        all.push_back(std::to_string(child_report_descriptor));
    }
    // The pointers lead into the strings of `all`, so they are gathered only after its last
    // push_back; a later one could move the strings.
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The error is the return value, not errno. The path is used as given, without a search
    // through PATH.
    int error = posix_spawn(&platform_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: while it held one, the matching read end would never
    // see the end of file.
    close_all({output[1], report[1]});
    if (error != 0) {
        // A constructor that throws gets no destructor call, so the read ends are closed here.
        close_all({output[0], report[0]});
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
    }
    platform_->read_ends[static_cast<int>(channel::output)] = output[0];
    platform_->read_ends[static_cast<int>(channel::report)] = report[0];
    // Without a report channel its stream counts as ended from the start, so read_more() does not
    // poll descriptor -1.
    streams_[static_cast<int>(channel::report)].ended = !has_report_channel_;
}

child_process::~child_process()
{
    // The kill comes first because wait() has no deadline and would block on a worker that hangs.
    if (!platform_->waited) {
        kill();
        wait();
    }
    close_all({platform_->read_ends[0], platform_->read_ends[1]});
}

bool child_process::read_more(std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions, so less than a full millisecond counts as a passed deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    pollfd watch[2];
    int channel_of[2];
    // Only open streams are packed into `watch`; channel_of leads back to them. With the output
    // ended, watch[0] is the report channel and channel_of[0] is 1.
    nfds_t watched = 0;
    for (int which = 0; which < 2; ++which) {
        if (!streams_[which].ended) {
            watch[watched] = {platform_->read_ends[which], POLLIN, 0};
            channel_of[watched++] = which;
        }
    }
    // Waits at most a second, which also keeps the cast in range. With 60000 ms left it returns
    // true after 1000 ms of silence, and the caller's loop comes back with the time that remains.
    int ready = poll(watch, watched, static_cast<int>(std::min<long long>(left.count(), 1000)));
    // Any failure but an interruption ends both streams, so that read_line finishes instead of
    // looping. An interrupted poll skips the reads and returns true.
    if (ready < 0 && errno != EINTR) {
        for (stream& each : streams_) {
            each.ended = true;
        }
        return true;
    }
    for (nfds_t i = 0; ready > 0 && i < watched; ++i) {
        // A hang-up shows in revents too; read() then hands out what the pipe still holds before
        // it returns 0 and ends the stream.
        if (watch[i].revents == 0) {
            continue;
        }
        stream& into = streams_[channel_of[i]];
        char chunk[4096];
        ssize_t got = read(watch[i].fd, chunk, sizeof chunk);
        if (got <= 0) {
            into.ended = true;
        } else {
            into.pending.append(chunk, static_cast<size_t>(got));
        }
    }
    return true;
}

void child_process::kill()
{
    // Once the worker is reaped its pid may belong to another process, so it gets no signal.
    if (platform_->pid > 0 && !platform_->waited) {
        ::kill(platform_->pid, SIGKILL);
    }
}

int child_process::wait()
{
    // The status is kept, so later calls return it without waiting again.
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
    // The status is the raw value from waitpid: on Linux 768 means exit status 3, and 9 means
    // killed by signal 9.
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "status " + std::to_string(status);
}

report_channel::report_channel(const std::string& number)
{
    int descriptor = -1;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
    // "3x" stops short of the end and is refused, as is an empty text; F_GETFD fails for a number
    // that is not open here.
    if (error != std::errc() || end != number.data() + number.size() || descriptor < 0 ||
        fcntl(descriptor, F_GETFD) < 0) {
        throw std::runtime_error("no report channel numbered \"" + number + "\"");
    }
    // Programs the checked module might start get no copy of it.
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    handle_ = descriptor;
}

report_channel::~report_channel()
{
    close(static_cast<int>(handle_));
}

long report_channel::write_some(const char* data, size_t size)
{
    for (;;) {
        ssize_t written = write(static_cast<int>(handle_), data, size);
        // Only an interrupted write is repeated. A short count goes back to write_line, which
        // sends the rest.
        if (written >= 0 || errno != EINTR) {
            return static_cast<long>(written);
        }
    }
}

std::filesystem::path current_executable()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

}  // namespace validator
