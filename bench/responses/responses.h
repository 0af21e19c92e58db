#pragma once

// How the host answers the gauges: a small aircraft behind the panel,
// declared in a JSON file of rules, by name.
//
//   {"rules": [
//     {"on": "gear_toggle", "toggle": "gear_handle_position", "between": [0, 16383]},
//     {"on": "automatic_gear", "set": "gear_handle_position", "to": 16383},
//     {"on": "selected_heading_increase", "step": "selected_heading", "by": 1, "wrap": [0, 360]},
//     {"on": "some_event", "step": "some_variable", "by": -5, "clamp": [0, 100]},
//     {"move": "left_gear_position", "toward": "gear_handle_position", "rate": 3600}
//   ]}
//
// An event rule answers each sending of its key event; a move rule runs at
// every cycle, bringing its variable toward another at a rate per second.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

enum class response_kind { step, toggle, set, move };

struct response_rule {
    response_kind kind = response_kind::set;
    uint32_t event = 0;      // step, toggle, set: the key event answered
    int32_t variable = 0;    // the host variable the rule writes
    double amount = 0;       // step: by; set: to; move: units a second
    double first = 0, second = 0;  // toggle: between; step: the range
    bool wraps = false;      // step: the range is [first, second), a step past an end comes round
    bool clamps = false;     // step: held within [first, second]
    int32_t toward = 0;      // move: the variable followed
    std::string where;       // "file: /rules/2", for messages
};

struct responses {
    std::string label;  // the file, as messages and the page name it
    std::vector<response_rule> rules;
};

// Throws bench_error "file: /json/path: expected ..." (names not in the
// catalogue with the nearest known one).
responses parse_responses(std::string_view text, const std::string& file_label);
responses read_responses_file(const std::string& path);

// The rules shipped with the bench for its fourteen gauges.
responses default_responses();
std::string_view default_responses_text();

// What `--responses` names: "default" (the shipped rules) or a file; none
// for "none" or nothing named.
std::optional<responses> responses_named(const std::string& choice);

}  // namespace bench
