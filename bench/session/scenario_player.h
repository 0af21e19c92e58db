#pragma once

// One frame of a scenario flown on a session, as run flies it: the
// scenario's variables set, then its named writes and clicks that are due
// (the first frame at or after their time), then one update-and-draw cycle.

#include "panel_session.h"
#include "scenario.h"

#include <cstdint>
#include <map>
#include <vector>

namespace bench {

// Flies frame `session.frames_driven()`; `next_write` and `next_click` keep
// the place in the scenario's writes and clicks from one frame to the next
// (both 0 before frame 0). Returns the variables set; the named writes that
// no gauge had registered are added to `unheard` when it is given.
std::map<int32_t, double> play_scenario_frame(const scenario& flight, panel_session& session, size_t& next_write,
                                              size_t& next_click,
                                              std::vector<scenario_named_write>* unheard = nullptr);

// Throws bench_error for a click on a gauge the session lacks or at a pixel
// outside its gauge.
void check_scenario_clicks(const scenario& flight, panel_session& session);

}  // namespace bench
