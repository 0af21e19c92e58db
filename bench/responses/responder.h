#pragma once

// The responses at work on a panel: at every cycle, before the gauges'
// updates, each key event the gauges sent since the last cycle is answered
// by the rules for it, in the order sent, then every move rule brings its
// variable one cycle's way toward the one it follows. The same events in the
// same order give the same values: nothing depends on the clock.
//
// A variable the scenario drives is the scenario's: no rule writes it.

#include "responses.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace bench {

class panel_session;

// One answer, as the log and the page show it. Answers to a run of the same
// key event (one entry of the session's key events) are kept as one, with
// the value of the last.
struct response_entry {
    size_t key_event = 0;  // index in the session's key events
    int frame = 0;
    uint32_t event = 0;
    int32_t variable = 0;
    double value = 0;
    int count = 1;
    std::string text;  // "gear_toggle → gear_handle_position 16383"
};

// The value an event rule leaves behind, from the value before it.
double answered_value(const response_rule& rule, double before);
// A move rule's variable after `seconds`, from `now` toward `target`.
double moved_value(double now, double target, double rate, double seconds);
// "16383", "0.5", "nan": the shortest text that reads back as the value.
std::string value_text(double value);

class responder {
public:
    responder(responses rules, double seconds_per_cycle);

    // Variables no rule writes: those a scenario drives.
    void leave_alone(std::set<int32_t> tokens) { left_alone_ = std::move(tokens); }
    void set_seconds_per_cycle(double seconds) { seconds_per_cycle_ = seconds; }

    // The session's key events since the last call answered, then the move
    // rules run once. Called at the start of every cycle.
    void answer(panel_session& session);

    // Leaves unanswered the key events the session sent so far (rules
    // turned on in the middle of a session answer what comes after).
    void skip_events_of(const panel_session& session);

    const responses& rules() const { return rules_; }
    const std::deque<response_entry>& log() const { return log_; }
    size_t log_dropped() const { return dropped_; }
    // The variables the rules wrote since the last call, with their values.
    std::map<int32_t, double> take_written() { return std::exchange(written_, {}); }

private:
    void write(int32_t variable, double value);
    void note(size_t entry, int frame, const response_rule& rule, double value);

    responses rules_;
    double seconds_per_cycle_;
    std::set<int32_t> left_alone_;
    size_t entries_seen_ = 0;  // key-event entries answered in full
    int last_count_ = 0;       // sendings answered of the entry after them, which may still grow
    std::deque<response_entry> log_;
    size_t dropped_ = 0;
    std::map<int32_t, double> written_;
};

}  // namespace bench
