#pragma once

// A worker program started with its output (stdout and stderr together)
// read line by line with a deadline, so that a worker that hangs can be
// abandoned and one that crashes is seen to end. A worker may also be given
// a report channel of its own: a pipe apart from its output, so that what
// the code it runs prints can never pass for what the worker reports.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace validator {

class child_process {
public:
    enum class read_status { line, ended, timed_out };
    enum class channel { output, report };

    // Throws std::runtime_error when the program cannot be started.
    child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // With a report channel: its number is passed to the program after the
    // option `channel_option`, behind the other arguments, and the program
    // opens it with `report_channel`.
    child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::string& channel_option);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // The next line of the output; `ended` once the output is closed.
    read_status read_line(std::string& line, std::chrono::steady_clock::time_point deadline);
    // The next line of either channel, `from` telling which; `ended` once both are closed.
    read_status read_line(std::string& line, channel& from, std::chrono::steady_clock::time_point deadline);
    void kill();
    // Waits for the end; returns the exit status as the platform gives it.
    int wait();
    // "exit status 3", "killed by signal 11 (segmentation fault)", "exception 0xc0000005 (access violation)".
    static std::string describe_exit(int status);
    static bool exited_normally(int status, int& code);

    struct platform;

private:
    // What has been read of one channel and not yet taken as lines.
    struct stream {
        std::string pending;
        bool ended = false;
        bool take_line(std::string& line);
    };

    void start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::string& channel_option);
    // Waits until a channel has more to read, or has ended, and reads it into
    // its stream; false when the deadline passed first.
    bool read_more(std::chrono::steady_clock::time_point deadline);

    std::unique_ptr<platform> platform_;
    stream streams_[2];  // by channel
    bool has_report_channel_ = false;
};

// The worker's end of its report channel, from the number the parent passed.
class report_channel {
public:
    // Throws std::runtime_error when `number` names no channel this process holds.
    explicit report_channel(const std::string& number);
    ~report_channel();
    report_channel(const report_channel&) = delete;
    report_channel& operator=(const report_channel&) = delete;

    // Writes the whole line and its line end at once, unbuffered, so that a
    // crash right after it loses nothing.
    void write_line(const std::string& line);

private:
    // What the platform wrote of `size` bytes at once; 0 or less when the
    // reader is gone.
    long write_some(const char* data, size_t size);

    intptr_t handle_;
};

std::filesystem::path current_executable();

}  // namespace validator
