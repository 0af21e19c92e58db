/*
 * Switches the host's responses on or off from a request body and answers with the panel's state;
 * the body is checked in full before the panel is touched.
 */
#include "live_protocol_responses.h"

#include "bench_error.h"
#include "message_text.h"

namespace bench {

nlohmann::json responses_operation(live_panel& panel, const nlohmann::json& body)
{
    if (!body.is_object()) {
        throw bench_error("/: expected a JSON object {\"enabled\": true or false}");
    }
    for (const auto& item : body.items()) {
        if (item.key() != "enabled") {
            throw bench_error("/" + message_excerpt(item.key()) + ": unknown key: expected only enabled");
        }
    }
    // An empty object passes the loop above and is refused here, as is {"enabled": 1}, a number
    // and not a boolean.
    if (!body.contains("enabled") || !body["enabled"].is_boolean()) {
        throw bench_error("/enabled: expected true or false" +
                          (body.contains("enabled") ? ", got " + message_excerpt(body["enabled"].dump()) : ""));
    }
    panel.enable_responses(body["enabled"].get<bool>());
    return panel.state();
}

}  // namespace bench
