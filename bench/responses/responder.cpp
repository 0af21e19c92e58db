/*
 * Applies response rules to the host's variables. answer first replays the key events that are new
 * since its last call, reading each variable afresh so that repeated steps add up, and then runs
 * the move rules once. Its place in the session's events is a pair, entries_seen_ and last_count_,
 * because the newest entry can still grow. Values pass through write, which sets the host and
 * remembers them for take_written; event answers also go to the bounded log.
 */
#include "responder.h"

#include "host_catalogue.h"
#include "panel_host.h"
#include "panel_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace bench {
namespace {

// The log of an hour's automatic gear events stays small; past this the
// oldest answers go (the page shows the last ones, the report counts them).
constexpr size_t log_kept = 20'000;

std::string variable_name(int32_t token)
{
    const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
    return known != nullptr ? known->name : "token " + std::to_string(token);
}

std::string event_name(uint32_t event)
{
    const host_catalogue::key_event* known = host_catalogue::key_event_by_number(event);
    return known != nullptr ? known->name : "key event " + std::to_string(event);
}

}  // namespace

std::string value_text(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

double answered_value(const response_rule& rule, double before)
{
    switch (rule.kind) {
    case response_kind::set: return rule.amount;
    // Any value other than first goes to first: between 0 and 16383, 0 gives 16383, while 16383,
    // 8000 and nan give 0.
    case response_kind::toggle: return before == rule.first ? rule.second : rule.first;
    case response_kind::step: {
        if (!std::isfinite(before)) {
            return rule.first;  // nothing to step from: the range's start
        }
        double value = before + rule.amount;
        if (rule.wraps) {
            const double span = rule.second - rule.first;
            // In a range of 0 to 360, 355 + 10 = 365 leaves a remainder of 5. fmod keeps the sign,
            // so 5 - 10 = -5 stays -5 and needs the span added: 355.
            value = rule.first + std::fmod(value - rule.first, span);
            if (value < rule.first) {
                value += span;
            }
            // A tiny negative such as -1e-20 plus 360 rounds to 360 itself, which lies outside the
            // half-open range.
            if (!(value < rule.second)) {
                value = rule.first;  // rounding brought it to the end, which is the start
            }
            return value;
        }
        return std::clamp(value, rule.first, rule.second);
    }
    case response_kind::move: break;
    }
    return before;
}

double moved_value(double now, double target, double rate, double seconds)
{
    if (std::isnan(target)) {
        return now;  // nothing to move toward
    }
    // A difference with an infinity can't be walked in steps, so the variable jumps to its target.
    if (!std::isfinite(now) || !std::isfinite(target)) {
        return target;
    }
    // At 50 a second over 0.1 seconds the most is 5: from 0 toward 100 gives 5, from 98 gives 100
    // with no overshoot. seconds must not be negative, as std::clamp needs its bounds in order.
    const double most = rate * seconds;
    return now + std::clamp(target - now, -most, most);
}

responder::responder(responses rules, double seconds_per_cycle)
    : rules_(std::move(rules)), seconds_per_cycle_(seconds_per_cycle)
{
}

void responder::write(int32_t variable, double value)
{
    standin::panel_host& host = standin::panel_host::get();
    host.set_variable(variable, value);
    written_[variable] = value;
}

void responder::note(size_t entry, int frame, const response_rule& rule, double value)
{
    // A merged answer keeps the frame of the first one and takes the value of the latest.
    if (!log_.empty() && log_.back().key_event == entry && log_.back().variable == rule.variable) {
        response_entry& last = log_.back();
        ++last.count;
        last.value = value;
        last.text = event_name(rule.event) + " \u2192 " + variable_name(rule.variable) + " " + value_text(value);
        return;
    }
    if (log_.size() == log_kept) {
        log_.pop_front();
        ++dropped_;
    }
    log_.push_back({entry, frame, rule.event, rule.variable, value, 1,
                    event_name(rule.event) + " \u2192 " + variable_name(rule.variable) + " " + value_text(value)});
}

void responder::skip_events_of(const panel_session& session)
{
    const std::vector<key_event_entry>& events = session.key_events();
    // The newest entry counts as current, not finished, with its sendings so far taken as
    // answered; if the session adds to it, just the additions are answered.
    entries_seen_ = events.empty() ? 0 : events.size() - 1;
    last_count_ = events.empty() ? 0 : events.back().count;
}

void responder::answer(panel_session& session)
{
    standin::panel_host& host = standin::panel_host::get();
    const std::vector<key_event_entry>& events = session.key_events();
    // The last entry seen may have grown (a run of one event at consecutive
    // updates is one entry); the entries after it are new.
    for (size_t i = entries_seen_; i < events.size(); ++i) {
        const key_event_entry& entry = events[i];
        // If 2 sendings of this entry were answered and its count is now 5, the loop below answers
        // the 3 new ones. Later entries start from 0.
        const int answered = i == entries_seen_ ? last_count_ : 0;
        for (int sent = answered; sent < entry.count; ++sent) {
            for (const response_rule& rule : rules_.rules) {
                if (rule.kind == response_kind::move || rule.event != entry.event || left_alone_.contains(rule.variable)) {
                    continue;
                }
                // Read again for each sending: three steps of 10 from 0 must give 30, not 10.
                const double value = answered_value(rule, host.variable(rule.variable));
                write(rule.variable, value);
                note(i, session.frame(), rule, value);
            }
        }
    }
    // With no events the position stays at its start, as size() - 1 would wrap round.
    if (!events.empty()) {
        entries_seen_ = events.size() - 1;
        last_count_ = events.back().count;
    }
    for (const response_rule& rule : rules_.rules) {
        if (rule.kind != response_kind::move || left_alone_.contains(rule.variable)) {
            continue;
        }
        const double now = host.variable(rule.variable);
        const double value = moved_value(now, host.variable(rule.toward), rule.amount, seconds_per_cycle_);
        // A variable at rest isn't written, so take_written doesn't report it at every cycle. nan
        // never equals itself and needs the second test, or it would be written again and again.
        if (!(value == now) && !(std::isnan(value) && std::isnan(now))) {
            write(rule.variable, value);
        }
    }
}

}  // namespace bench
