#pragma once

#include <string>
#include <vector>

namespace validator {

enum class check_status { pass, fail, warning, skipped };

const char* status_word(check_status status);  // "pass", "fail", "warning", "skipped"
bool parse_status_word(const std::string& word, check_status& status);

struct check_result {
    std::string name;
    check_status status = check_status::pass;
    std::string message;              // what broke, or what was seen
    std::vector<std::string> notes;   // further lines: every fault beyond the first, or information
    double seconds = 0.0;
};

// Collects what one check finds; the first failure becomes the message and
// the rest become notes, so that no fault is lost.
class findings {
public:
    void fail(std::string what);
    void warn(std::string what);
    void note(std::string what);
    void summary(std::string what) { summary_ = std::move(what); }
    bool failed() const { return !failures_.empty(); }
    check_result result(const std::string& name) const;

private:
    std::vector<std::string> failures_;
    std::vector<std::string> warnings_;
    std::vector<std::string> notes_;
    std::string summary_;
};

}  // namespace validator
