/*
 * Turns the responder's rules and its log of answers into JSON and plain words. Two functions read
 * the same log in different ways: one hangs each answer on the key event it belongs to, the other
 * makes free-standing time line entries. The live page's state joins the rules, worded one by one,
 * with the tail of the log. Nothing here changes the responder.
 */
#include "responses_json.h"

#include "host_catalogue.h"

#include <cmath>

namespace bench {

using json = nlohmann::json;

namespace {

// A token that the catalogue does not list still gets a readable name, such as "token 84", so a
// rule can be described whatever it writes.
std::string variable_name(int32_t token)
{
    const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
    return known != nullptr ? known->name : "token " + std::to_string(token);
}

}  // namespace

void add_answers(json& key_events, const responder& answers)
{
    // An entry's key_event is used as an index into key_events, so the array must keep the
    // session's order. An entry whose index is past the end is passed over.
    for (const response_entry& entry : answers.log()) {
        if (entry.key_event < key_events.size()) {
            json& event = key_events[entry.key_event];
            // The array is made at the first answer, so an event nobody answered has no
            // "responses" key rather than an empty one.
            if (!event.contains("responses")) {
                event["responses"] = json::array();
            }
            event["responses"].push_back(entry.text);
        }
    }
}

json answers_timeline(const responder& answers, double rate)
{
    json entries = json::array();
    for (const response_entry& entry : answers.log()) {
        std::string text = "response: " + entry.text;
        // The count is told only when the entry stands for more than one answer, as in "(3
        // answers)".
        if (entry.count > 1) {
            text += " (" + std::to_string(entry.count) + " answers)";
        }
        // Frames become seconds rounded to the millisecond: frame 100 at a rate of 30 is 3.333.
        entries.push_back({{"frame", entry.frame},
                           {"time", std::round(entry.frame / rate * 1000.0) / 1000.0},
                           {"kind", "response"},
                           {"text", text}});
    }
    return entries;
}

std::string describe_rule(const response_rule& rule)
{
    // Looked up for every kind, though a move rule answers no event and its wording leaves this
    // name out.
    const host_catalogue::key_event* known = host_catalogue::key_event_by_number(rule.event);
    const std::string on = known != nullptr ? known->name : "key event " + std::to_string(rule.event);
    const std::string variable = variable_name(rule.variable);
    switch (rule.kind) {
    case response_kind::set: return on + ": set " + variable + " to " + value_text(rule.amount);
    case response_kind::toggle:
        return on + ": toggle " + variable + " between " + value_text(rule.first) + " and " + value_text(rule.second);
    case response_kind::step:
        return on + ": step " + variable + " by " + value_text(rule.amount) +
               (rule.wraps ? ", coming round within " + value_text(rule.first) + " up to " + value_text(rule.second)
                           : ", held within " + value_text(rule.first) + " to " + value_text(rule.second));
    case response_kind::move:
        return "move " + variable + " toward " + variable_name(rule.toward) + " at " + value_text(rule.amount) +
               " a second";
    }
    // Each kind returns from its own case; this is reached only by a value outside the enum.
    return "";
}

// A null responder is accepted: the rules and the log are then empty arrays, while enabled and
// label are still reported.
json responses_state(const responder* answers, bool enabled, const std::string& label)
{
    json rules = json::array();
    json log = json::array();
    if (answers != nullptr) {
        for (const response_rule& rule : answers->rules().rules) {
            rules.push_back(describe_rule(rule));
        }
        // The page shows the last answers; the whole log stays here.
        const auto& entries = answers->log();
        const size_t shown = 200;
        // With 250 entries this starts at 50. The comparison comes first because the sizes are
        // unsigned, and subtracting 200 from a shorter log would wrap to a huge index.
        for (size_t i = entries.size() > shown ? entries.size() - shown : 0; i < entries.size(); ++i) {
            log.push_back({{"frame", entries[i].frame},
                           {"key_event", entries[i].key_event},
                           {"count", entries[i].count},
                           {"text", entries[i].text}});
        }
    }
    return {{"enabled", enabled}, {"label", label}, {"rules", rules}, {"log", log}};
}

}  // namespace bench
