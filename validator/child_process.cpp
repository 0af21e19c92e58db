#include "child_process.h"

// What reads the same on every platform; each has its own start, read_more,
// wait and the writing of a few bytes to its report channel (and the
// constructors, which need its platform part whole).

namespace validator {
namespace {

// A program that prints without ever ending a line does not fill our
// memory: past this much, what it printed so far counts as a line.
constexpr size_t longest_line = size_t{1} << 20;

}  // namespace

bool child_process::stream::take_line(std::string& line)
{
    size_t end = pending.find('\n');
    if (end == std::string::npos) {
        if (pending.size() >= longest_line) {
            line = pending.substr(0, longest_line);
            pending.erase(0, longest_line);
            return true;
        }
        if (!ended || pending.empty()) {
            return false;
        }
        // After the end, whatever is left is the last line.
        line = std::move(pending);
        pending.clear();
        return true;
    }
    line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

child_process::read_status child_process::read_line(std::string& line, channel& from,
                                                    std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        for (channel which : {channel::report, channel::output}) {
            if (streams_[static_cast<int>(which)].take_line(line)) {
                from = which;
                return read_status::line;
            }
        }
        bool report_ended = !has_report_channel_ || streams_[static_cast<int>(channel::report)].ended;
        if (streams_[static_cast<int>(channel::output)].ended && report_ended) {
            return read_status::ended;
        }
        if (!read_more(deadline)) {
            return read_status::timed_out;
        }
    }
}

child_process::read_status child_process::read_line(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        channel from = channel::output;
        read_status status = read_line(line, from, deadline);
        if (status != read_status::line || from == channel::output) {
            return status;
        }
    }
}

void report_channel::write_line(const std::string& line)
{
    std::string whole = line + "\n";
    const char* next = whole.data();
    size_t left = whole.size();
    while (left > 0) {
        long written = write_some(next, left);
        if (written <= 0) {
            return;  // the parent is gone: no one is left to tell
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace validator
