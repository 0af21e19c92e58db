#pragma once

// A worker program started with its output (stdout and stderr together)
// read line by line with a deadline, so that a worker that hangs can be
// abandoned and one that crashes is seen to end.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace validator {

class child_process {
public:
    enum class read_status { line, ended, timed_out };

    // Throws std::runtime_error when the program cannot be started.
    child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    read_status read_line(std::string& line, std::chrono::steady_clock::time_point deadline);
    void kill();
    // Waits for the end; returns the exit status as the platform gives it.
    int wait();
    // "exit status 3", "killed by signal 11 (segmentation fault)", "exception 0xc0000005 (access violation)".
    static std::string describe_exit(int status);
    static bool exited_normally(int status, int& code);

private:
    // The next line already read, without its line end; after the end of the
    // output, whatever is left as the last line. False when there is none yet.
    bool take_pending_line(std::string& line)
    {
        size_t end = pending_.find('\n');
        if (end == std::string::npos) {
            if (!ended_ || pending_.empty()) {
                return false;
            }
            line = std::move(pending_);
            pending_.clear();
            return true;
        }
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }

    struct platform;
    std::unique_ptr<platform> platform_;
    std::string pending_;
    bool ended_ = false;
};

std::filesystem::path current_executable();

}  // namespace validator
