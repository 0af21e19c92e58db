#pragma once

// The responses of the live workbench: the rules it was started with, a
// switch that turns them on and off, and a responder for each panel
// session (a restart, a scenario loaded or a seek starts a fresh one, so
// that a frame of a scenario shows what `run --responses` gives for it).

#include "responder.h"
#include "responses.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace bench {

class panel_session;

class live_answers {
public:
    // No rules: the host answers nothing and the switch has nothing to turn on.
    void set_rules(std::optional<responses> rules, bool enabled, const panel_session& session);
    void set_enabled(bool enabled, const panel_session& session);
    bool enabled() const { return enabled_ && rules_.has_value(); }

    // What a scenario loaded in the page names: "default", "none" or
    // nothing. The workbench reads no file a page names: a file is refused
    // (bench_error) before anything changes.
    void check_scenario_choice(const std::string& named) const;
    void take_scenario_choice(const std::string& named);

    // A fresh session: answers from its first cycle, leaving `driven` (the
    // scenario's variables) alone.
    void begin(std::set<int32_t> driven, const panel_session& session);
    // At the start of each cycle: events answered, variables moved by one
    // cycle of `seconds`; each value the rules wrote is handed to `written`
    // (the page shows it, a recording holds it as if set by hand).
    void answer(panel_session& session, double seconds, const std::function<void(int32_t, double)>& written);

    // Adds the answers to the state's key events and its live part.
    void add_to_state(nlohmann::json& state) const;

private:
    std::optional<responses> rules_;
    bool enabled_ = false;
    std::set<int32_t> driven_;
    std::unique_ptr<responder> answers_;
};

}  // namespace bench
