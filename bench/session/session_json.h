#pragma once

// What `render --json` and `click --json` print, and what the report keeps
// per frame: for each element of each gauge, in chain order, the values its
// callbacks returned at the last draw. Values that are not finite are given
// as the strings "nan", "inf" and "-inf", which JSON numbers cannot hold;
// every other value is written so that it reads back as the same 64-bit float.

#include "panel_session.h"

#include <nlohmann/json.hpp>

namespace bench {

nlohmann::json value_json(double value);
// {"token": 65, "name": "vertical_speed", "unit": "ft/min", "value": 1500}; name and unit null for a token the
// catalogue lacks.
nlohmann::json input_json(int32_t token, double value);
nlohmann::json element_json(const standin::element_state& element, size_t index);
nlohmann::json mouse_areas_json(const standin::gauge_instance& gauge);
nlohmann::json gauge_json(const session_gauge& gauge);
nlohmann::json key_events_json(const panel_session& session);
nlohmann::json named_variables_json();
nlohmann::json named_changes_json(const panel_session& session);
nlohmann::json click_json(const click_entry& click);
nlohmann::json sound_json();

// What render --json prints of a session (and the live workbench answers
// after every operation): the cycles driven, the variables set (`variables`,
// token: value), every gauge, the key events, the named variables and their
// changes, and the sound stand-in's counts; `inputs`: the same values with
// their names and units.
// The gauges drawn as placeholders: module, gauge, window, key, place, reason, source.
nlohmann::json placeholders_json(const panel_session& session);

nlohmann::json session_state_json(const panel_session& session, const nlohmann::json& variables,
                                  const nlohmann::json& inputs);

// The element kind's name ("needle").
const char* element_kind_name(int32_t kind);
std::string bitmap_id_text(int32_t id);

}  // namespace bench
