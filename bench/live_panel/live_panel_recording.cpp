// What was done by hand on the live panel, as a scenario for run.
#include "live_panel.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "session_json.h"

#include <optional>

namespace bench {

using json = nlohmann::json;

json live_panel::recording() const
{
    int frames = session_->frames_driven();
    if (frames < 1) {
        throw bench_error("nothing to record: no update-and-draw cycle was driven since the panel started");
    }
    auto time_of = [this](int frame) { return json(frame / rate_); };
    // By the catalogue's name, as a person writes a scenario; a token it lacks by its number.
    auto key_of = [](int32_t token) {
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
        return known != nullptr ? known->name : std::to_string(token);
    };
    // Each value as a step at the frame it was set: the value before and the
    // value after, both at that frame's time, so that run holds each value
    // exactly from its frame on.
    json keyframes = json::array();
    std::map<int, json> by_frame;
    for (const auto& [token, track] : recorded_values_) {
        std::optional<double> before;
        for (const auto& [frame, value] : track) {
            if (frame >= frames) {
                break;  // set after the last cycle: no frame flew with it
            }
            if (!before && frame > 0) {
                before = 0.0;  // what the host holds for a token nobody set
            }
            if (before) {
                by_frame[frame]["before"][key_of(token)] = value_json(*before);
            }
            by_frame[frame]["after"][key_of(token)] = value_json(value);
            before = value;
        }
    }
    for (const auto& [frame, values] : by_frame) {
        if (values.contains("before")) {
            keyframes.push_back({{"time", time_of(frame)}, {"values", values["before"]}});
        }
        keyframes.push_back({{"time", time_of(frame)}, {"values", values["after"]}});
    }
    json named = json::array();
    for (const recorded_write& write : recorded_writes_) {
        if (write.frame < frames) {
            named.push_back({{"time", time_of(write.frame)}, {"name", write.name}, {"value", write.value}});
        }
    }
    json clicks = json::array();
    for (const recorded_click& click : recorded_clicks_) {
        if (click.frame >= frames) {
            continue;
        }
        clicks.push_back({{"time", time_of(click.frame)},
                          {"gauge", click.gauge},
                          {"x", click.x},
                          {"y", click.y}});
    }
    json flight = {{"rate", rate_}, {"duration", time_of(frames - 1)}, {"keyframes", keyframes}};
    if (!named.empty()) {
        flight["named"] = named;
    }
    if (!clicks.empty()) {
        flight["clicks"] = clicks;
    }
    return {{"scenario", flight}, {"frames", frames}, {"not_recordable", not_recordable_}};
}

}  // namespace bench
