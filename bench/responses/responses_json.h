#pragma once

// The responder's answers as the report, the JSON and the live page show
// them.

#include "responder.h"

#include <nlohmann/json.hpp>

namespace bench {

// Adds to each key event of `key_events` (as key_events_json writes them,
// in the session's order) the answers it got: "responses": ["gear_toggle →
// gear_handle_position 16383", ...].
void add_answers(nlohmann::json& key_events, const responder& answers);

// The answers as entries of a report's time line, frames at `rate`.
nlohmann::json answers_timeline(const responder& answers, double rate);

// What the live page shows of the responses: whether they answer, the file
// they came from, their rules in words and the answers logged.
nlohmann::json responses_state(const responder* answers, bool enabled, const std::string& label);

// A rule in words: "gear_toggle: toggle gear_handle_position between 0 and 16383".
std::string describe_rule(const response_rule& rule);

}  // namespace bench
