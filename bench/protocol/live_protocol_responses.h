#pragma once

// POST /api/responses {"enabled": true}: the page's switch for the host's
// responses. Refuses (bench_error) anything else in the body.

#include "live_panel.h"

#include <nlohmann/json.hpp>

namespace bench {

nlohmann::json responses_operation(live_panel& panel, const nlohmann::json& body);

}  // namespace bench
