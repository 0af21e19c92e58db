#pragma once

// What render and click share: the session set up from the command line's
// values (values set, gauges created, cycles driven with the named values
// held before each), and the ways its state is printed and pictured.

#include "panel_session.h"
#include "render_options.h"
#include "responder.h"
#include "value_assignments.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct prepared_target {
    std::vector<variable_assignment> variables;
    std::vector<named_assignment> named;
    std::unique_ptr<panel_session> session;
    std::unique_ptr<responder> answers;  // --responses: the host answers at every cycle
};

prepared_target prepare(const target_options& options);
// The state render --json and click --json print.
nlohmann::json report_json(const prepared_target& prepared);
void print_gauge(std::ostream& out, const session_gauge& gauge);
void print_events(std::ostream& out, const panel_session& session, const nlohmann::json& named_variables);
// Writes one PNG per gauge, and one per window for a panel, into `folder`.
nlohmann::json write_pictures(const panel_session& session, const std::filesystem::path& folder, bool is_panel);
bool is_panel_target(const std::string& target);

}  // namespace bench
