#pragma once

// The live workbench's x-ray of its modules: the call trace read page by
// page (GET /api/trace?after=N) and the tables each gauge declares, for the
// page to draw on its dial (GET /api/tables). bench/README.md describes both.

#include "live_panel.h"

#include <map>
#include <optional>
#include <string>

namespace bench {

// The most entries one answer of GET /api/trace holds.
inline constexpr size_t most_trace_entries_answered = 5000;

struct xray_answer {
    std::string body;  // JSON
};

// Answers GET /api/<name> when it is one of the x-ray's; none otherwise.
// Throws bench_error for a malformed query.
std::optional<xray_answer> xray_request(live_panel& panel, const std::string& name,
                                            const std::multimap<std::string, std::string>& query);

}  // namespace bench
