#pragma once

// The report's data: what `run` writes to report.json and into its page.

#include "panel_session.h"
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace bench {

// Seconds, to the millisecond.
nlohmann::json time_json(const scenario& flight, int frame);
// Every element's values, hide bit and text, by gauge and chain position.
nlohmann::json sample_values(const panel_session& session);
// The windows and gauges as the page lays them out.
nlohmann::json layout_json(const panel_session& session);
// The scenario's host variables with their catalogue names, units, meanings
// and drawn ranges, in token order, for the page's tables and plots.
nlohmann::json inputs_json(const scenario& flight);
// Notes, key events, named-variable changes, unheard writes and clicks, by frame.
nlohmann::json timeline_json(const scenario& flight, const panel_session& session,
                             const nlohmann::json& unheard_writes);
// The page with its data inside, safe to hold any text a module or a file gave.
std::string report_page(const nlohmann::json& data);
// The same for any page of the bench with a REPORT_DATA_JSON marker.
std::string embed_page_data(std::string_view page_template, const nlohmann::json& data);

}  // namespace bench
