/*
 * Turns what a check gathered into one result, and converts statuses to words and back. Failures
 * outrank warnings, and warnings outrank the summary, which is used only when neither was
 * recorded.
 */
#include "check_result.h"

namespace validator {
namespace {
constexpr size_t most_notes = 40;
}

const char* status_word(check_status status)
{
    switch (status) {
    case check_status::pass:
        return "pass";
    case check_status::fail:
        return "fail";
    case check_status::warning:
        return "warning";
    case check_status::skipped:
        return "skipped";
    }
    // Reached only by a value outside the enumeration, which then reads as a failure and not as a
    // pass.
    return "fail";
}

// Compares whole words, case included; for an unknown word `status` keeps its old value.
bool parse_status_word(const std::string& word, check_status& status)
{
    for (check_status s : {check_status::pass, check_status::fail, check_status::warning, check_status::skipped}) {
        if (word == status_word(s)) {
            status = s;
            return true;
        }
    }
    return false;
}

void findings::fail(std::string what)
{
    failures_.push_back(std::move(what));
}

void findings::warn(std::string what)
{
    warnings_.push_back(std::move(what));
}

void findings::note(std::string what)
{
    notes_.push_back(std::move(what));
}

check_result findings::result(const std::string& name) const
{
    check_result result;
    result.name = name;
    std::vector<std::string> extra;
    if (!failures_.empty()) {
        result.status = check_status::fail;
        result.message = failures_.front();
        extra.assign(failures_.begin() + 1, failures_.end());
        for (const auto& warning : warnings_) {
            extra.push_back("warning: " + warning);
        }
    } else if (!warnings_.empty()) {
        result.status = check_status::warning;
        result.message = warnings_.front();
        extra.assign(warnings_.begin() + 1, warnings_.end());
    } else {
        result.status = check_status::pass;
        result.message = summary_;
    }
    extra.insert(extra.end(), notes_.begin(), notes_.end());
    // Plain notes come last, so they are cut before failures and warnings are. With 45 entries, 40
    // stay and "... and 5 more" follows as the 41st.
    if (extra.size() > most_notes) {
        size_t dropped = extra.size() - most_notes;
        extra.resize(most_notes);
        extra.push_back("... and " + std::to_string(dropped) + " more");
    }
    result.notes = std::move(extra);
    return result;
}

}  // namespace validator
