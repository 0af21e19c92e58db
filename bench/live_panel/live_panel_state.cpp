// The live panel's state: what render --json prints of its session, and
// the workbench's own part (places and picture versions, the inputs the
// gauges read, the last calls, the scenario).
#include "live_panel.h"

#include "host_catalogue.h"
#include "panel_host.h"
#include "session_json.h"

namespace bench {

using json = nlohmann::json;

namespace {

standin::panel_host& host()
{
    return standin::panel_host::get();
}

// An id without a case here still gets a readable name, made from its number.
std::string service_name(int32_t id)
{
    switch (id) {
    case 0: return "click";
    case PANEL_SERVICE_PRE_INSTALL: return "install";
    case PANEL_SERVICE_PRE_INITIALIZE: return "initialise";
    case PANEL_SERVICE_PRE_UPDATE: return "update";
    case PANEL_SERVICE_PRE_DRAW: return "draw";
    case PANEL_SERVICE_PRE_KILL: return "kill";
    default: return "service " + std::to_string(id);
    }
}

json call_json(const live_call& call)
{
    return {{"frame", call.frame},
            {"gauge", call.gauge},
            {"service", call.service},
            {"service_name", service_name(call.service)},
            {"lookups", call.lookups},
            {"sound",
             {{"attached", call.sound.attach_count},
              {"detached", call.sound.detach_count},
              {"play_calls", call.sound.play_calls},
              {"stop_calls", call.sound.stop_calls},
              {"terminate_calls", call.sound.terminate_calls}}}};
}

}  // namespace

// One entry for each token in readers_, whether or not a value was set for it. A token the
// catalogue lacks is still listed, with null as its range and meaning, so a reader of this JSON
// must expect both.
json live_panel::inputs_json() const
{
    json inputs = json::array();
    for (const auto& [token, gauges] : readers_) {
        auto set = variables_.find(token);
        // A value set through the panel wins; the host is asked only for a token that variables_
        // does not hold.
        json input = input_json(token, set != variables_.end() ? set->second : host().variable(token));
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
        // The braces make an array of the two bounds. Both branches are json because a conditional
        // needs one common type.
        input["range"] = known != nullptr ? json{known->set_range.first, known->set_range.second} : json(nullptr);
        input["meaning"] = known != nullptr ? json(known->meaning) : json(nullptr);
        input["read_by"] = gauges;
        inputs.push_back(input);
    }
    return inputs;
}

// What a recording saved now would hold: the frames flown since the last
// restart and what was done by hand in them.
namespace {

// The catalogue's names of key events, for the page's log and clicks.
json key_event_names()
{
    json names = json::object();
    for (const host_catalogue::key_event& event : host_catalogue::key_events()) {
        // Keys of a JSON object are strings, so the event number is written as text.
        names[std::to_string(event.event)] = event.name;
    }
    return names;
}

}  // namespace

json live_panel::recorded_json() const
{
    size_t values = 0;
    for (const auto& [token, track] : recorded_values_) {
        // Counts the values set, not the tokens: one token set at three frames and another at one
        // give 4.
        values += track.size();
    }
    return {{"frames", session_->frames_driven()},
            {"values", values},
            {"named_writes", recorded_writes_.size()},
            {"clicks", recorded_clicks_.size()}};
}

// Starts from the state that session_state_json() builds, adds the workbench's part under "live",
// and hands the whole to answers_ at the end. The lists for windows and places follow the
// session's own order, so an index in them is also the index of the window or gauge in the
// session.
json live_panel::state() const
{
    json variables = json::object();
    for (const auto& [token, value] : variables_) {
        variables[std::to_string(token)] = value_json(value);
    }
    // The same values a second time, as a list of records from input_json() beside the plain map
    // from token to value; session_state_json() takes both.
    json given = json::array();
    for (const auto& [token, value] : variables_) {
        given.push_back(input_json(token, value));
    }
    json result = session_state_json(*session_, variables, given);
    json windows = json::array();
    const auto& layout_windows = session_->layout().windows;
    for (size_t w = 0; w < layout_windows.size(); ++w) {
        const panel_window& window = layout_windows[w];
        windows.push_back({{"section", window.section}, {"width", window.width}, {"height", window.height}});
        // What panel builders' files add; the built-in panel's state reads as before.
        if (layout_windows.size() > 1 || window.virtual_cockpit) {
            windows.back()["title"] = window.title;
            windows.back()["texture"] = window.texture;
        }
        // Backgrounds are looked up by window index, so there must be an entry, possibly an empty
        // one, for each window; at() throws when the list is shorter. The key is added only when
        // true and is never written as false.
        if (session_->backgrounds().at(w) || window.background_colour) {
            windows.back()["background"] = true;
        }
    }
    json places = json::array();
    // The gauge's index also selects its kept picture, so pictures_ must have been reset for this
    // session's gauges, in the same order; version() throws for an index beyond them.
    for (size_t g = 0; g < session_->gauges().size(); ++g) {
        const session_gauge& gauge = session_->gauges()[g];
        places.push_back({{"name", gauge.name},
                          {"window", gauge.window},
                          {"place", {gauge.x, gauge.y, gauge.width, gauge.height}},
                          {"picture", pictures_.version(g)},
                          {"killed", gauge.killed}});
    }
    json calls = json::array();
    for (const live_call& call : calls_) {
        calls.push_back(call_json(call));
    }
    json sound_calls = json::array();
    for (const live_call& call : sound_calls_) {
        sound_calls.push_back(call_json(call));
    }
    // Stays null without a scenario, which tells that case from a loaded one.
    json scenario_state = nullptr;
    if (scenario_) {
        // This is the scenario's own rate. The one under "live" is the rate in use, which play()
        // may have changed: a scenario at 18 played at 36 shows 18 here and 36 there.
        scenario_state = {{"label", scenario_label_},
                          {"rate", scenario_->rate},
                          {"frames", scenario_->frame_count()},
                          {"by_hand", !scenario_only_}};
    }
    // "frame" is the index of the last frame flown, one less than the count: 0 after the first
    // cycle.
    result["live"] = {{"serial", serial_},
                      {"frame", session_->frames_driven() - 1},
                      {"playing", playing_},
                      {"rate", rate_},
                      {"windows", windows},
                      {"places", places},
                      {"inputs", inputs_json()},
                      {"calls", calls},
                      {"sound_calls", sound_calls},
                      {"sound_library", {{"present", sound_.present()}, {"mapped", sound_.mapped()}}},
                      {"scenario", scenario_state},
                      {"not_recordable", not_recordable_},
                      {"recorded", recorded_json()},
                      {"reloads", reloads_json()},
                      {"key_event_names", key_event_names()}};
    // Last, so that answers_ finds the "live" part already in place.
    answers_.add_to_state(result);
    return result;
}

}  // namespace bench
