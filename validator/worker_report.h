#pragma once

// What a check worker tells the validator, one line each on its report
// channel: "begin NAME" as a check starts, "step TEXT" as it moves on (so
// that a crash or a hang is reported with the step it happened in),
// "result JSON" with the check's result, and "restart NAME" when the worker
// stops so that a fresh one runs the checks after NAME.
#include <algorithm>
#include <string>

namespace validator {

// The worker's option that carries the number of its report channel.
inline constexpr const char* report_channel_option = "--report-channel";

struct worker_report {
    std::string kind;
    std::string text;
};

inline std::string worker_report_line(const std::string& kind, std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return kind + " " + text;
}

inline worker_report parse_worker_report(const std::string& line)
{
    size_t space = line.find(' ');
    if (space == std::string::npos) {
        return {line, ""};
    }
    return {line.substr(0, space), line.substr(space + 1)};
}

}  // namespace validator
