/*
 * Keeps the rules and the switch across sessions, and one responder for the current session. Each
 * change through set_rules or set_enabled goes through begin, which replaces the responder, so its
 * log and pending writes start empty. While answers_ is null, answer does nothing.
 */
#include "live_answers.h"

#include "bench_error.h"
#include "message_text.h"
#include "responses_json.h"

namespace bench {

void live_answers::set_rules(std::optional<responses> rules, bool enabled, const panel_session& session)
{
    rules_ = std::move(rules);
    enabled_ = enabled;
    begin(driven_, session);
}

void live_answers::set_enabled(bool enabled, const panel_session& session)
{
    if (enabled && !rules_) {
        throw bench_error("/enabled: the workbench was started with --responses none: there are no rules to turn on");
    }
    enabled_ = enabled;
    begin(driven_, session);
}

void live_answers::check_scenario_choice(const std::string& named) const
{
    if (!named.empty() && named != "default" && named != "none") {
        throw bench_error("/scenario/responses: expected \"default\" or \"none\": the workbench reads no file a page "
                          "names (start it with --responses " + message_excerpt(named) + " instead)");
    }
}

// Changes just the rules and the switch; the running responder stays as it is until the next
// begin.
void live_answers::take_scenario_choice(const std::string& named)
{
    check_scenario_choice(named);
    if (named == "none") {
        enabled_ = false;
    } else if (named == "default") {
        // Labels tell rule sets apart: rules read from a file give way to the built-in ones, which
        // are not replaced by themselves.
        if (!rules_ || rules_->label != default_responses().label) {
            rules_ = default_responses();
        }
        enabled_ = true;
    }
}

void live_answers::begin(std::set<int32_t> driven, const panel_session& session)
{
    driven_ = std::move(driven);
    answers_.reset();
    if (enabled()) {
        answers_ = std::make_unique<responder>(*rules_, 1.0 / 18);
        answers_->leave_alone(driven_);
        // Events already in the session are marked as seen, so turning rules on midway doesn't
        // answer old ones.
        answers_->skip_events_of(session);
    }
}

void live_answers::answer(panel_session& session, double seconds, const std::function<void(int32_t, double)>& written)
{
    if (!answers_) {
        return;
    }
    // Set before answering, because the move rules scale their step by it.
    answers_->set_seconds_per_cycle(seconds);
    answers_->answer(session);
    for (const auto& [token, value] : answers_->take_written()) {
        written(token, value);
    }
}

void live_answers::add_to_state(nlohmann::json& state) const
{
    if (answers_) {
        add_answers(state["key_events"], *answers_);
    }
    state["live"]["responses"] = responses_state(answers_.get(), enabled(), rules_ ? rules_->label : "none");
}

}  // namespace bench
