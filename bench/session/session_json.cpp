/*
 * Turns a session's state and logs into JSON. session_state_json is the widest entry point: it
 * gathers each gauge with its elements and mouse areas, then adds the logs, while click_json
 * describes a single click on its own. Event and variable numbers are looked up in the host
 * catalogue and keep a null name when it has none, so an unknown number still shows. Named
 * variables and sound counts are read from the panel host rather than from the session passed in,
 * so they show the host as it stands at the call.
 */
#include "session_json.h"

#include "host_catalogue.h"
#include "message_text.h"
#include "panel_host.h"
#include "program_paths.h"

#include <cmath>
#include <cstdio>

namespace bench {

using json = nlohmann::json;

// Never returns null, so callers can build a JSON string from the result without a check.
const char* element_kind_name(int32_t kind)
{
    const char* name = standin::element_kind_name(kind);
    return name != nullptr ? name : "unknown";
}

std::string bitmap_id_text(int32_t id)
{
    // Negative ids stay decimal: -1 reads "-1", where the hex form would give "0xFFFFFFFF". An id
    // of 26 reads "0x1A".
    if (id < 0) {
        return std::to_string(id);
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

json value_json(double value)
{
    // JSON has no number for NaN or the infinities, and the library would write them as null. Text
    // keeps the three cases apart, so a reader must accept either a number or a string here.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    return value;
}

json input_json(int32_t token, double value)
{
    // A token the catalogue lacks is still listed with its value; only name and unit become null.
    // Wrapping both branches in json gives the conditional one common type.
    const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
    return {{"token", token},
            {"name", known != nullptr ? json(known->name) : json(nullptr)},
            {"unit", known != nullptr ? json(known->unit) : json(nullptr)},
            {"value", value_json(value)}};
}

namespace {

// What each of an element's values is, in the order of `values`.
json value_names(int32_t kind)
{
    // The labels pair with the values by position, so a change in the order or number of an
    // element's values has to be made here too. Kinds not listed get an empty array, even if the
    // element has values.
    switch (kind) {
    case ELEMENT_TYPE_NEEDLE: return {"value"};
    case ELEMENT_TYPE_ICON: return {"frame"};
    case ELEMENT_TYPE_STRING: return {"formatter result"};
    case ELEMENT_TYPE_MOVING_IMAGE: return {"x", "y"};
    case ELEMENT_TYPE_SPRITE: return {"x", "y", "rotation"};
    default: return json::array();
    }
}

// The element's source variables with a token, as the host refreshed them for this draw.
json sources_json(ELEMENT_HEADER* element)
{
    json sources = json::array();
    if (element == nullptr) {
        return sources;
    }
    for (const standin::element_source& source : standin::element_sources(element)) {
        if (source.variable->token != 0) {
            json entry = input_json(source.variable->token, source.variable->value);
            entry["source"] = source.role;
            sources.push_back(entry);
        }
    }
    return sources;
}

}  // namespace

json element_json(const standin::element_state& element, size_t index)
{
    // Each value goes through value_json, so a NaN computed by a gauge shows up as "nan" instead
    // of being lost as null.
    json values = json::array();
    for (double value : element.values) {
        values.push_back(value_json(value));
    }
    json result = {{"index", index},
                   {"kind", element_kind_name(element.kind)},
                   {"bitmap", bitmap_id_text(element.bitmap_id)},
                   {"values", values},
                   {"value_names", value_names(element.kind)},
                   {"sources", sources_json(element.element)},
                   {"hidden", element.hidden}};
    // Only string elements carry these two keys; a reader has to look at the kind before expecting
    // them.
    if (element.kind == ELEMENT_TYPE_STRING) {
        result["text"] = element.text;
        result["text_overran"] = element.text_overran;
    }
    return result;
}

json mouse_areas_json(const standin::gauge_instance& gauge)
{
    json areas = json::array();
    for (const MOUSERECT* record : standin::mouse_records(gauge.header())) {
        // Skipped records take no number, since the number comes from the areas gathered so far. A
        // tooltip record followed by two child records gives areas 1 and 2.
        if (record->record_kind != MOUSE_RECORD_CHILD) {
            continue;
        }
        const PIXBOX& box = record->box;
        // A box of four zeros stands for the whole gauge. The zeros are still written out, so the
        // flag is what tells a reader not to take the box as an empty one.
        bool whole = box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
        areas.push_back({{"number", areas.size() + 1},
                         {"box", {box.x, box.y, box.width, box.height}},
                         {"whole_gauge", whole},
                         {"cursor", record->cursor},
                         {"cursor_name", cursor_name(record->cursor)}});
    }
    return areas;
}

namespace {

std::string tooltip_of(const standin::gauge_instance& gauge)
{
    // The first tooltip record with a text pointer wins, even if its text is empty. gauge_json
    // writes an empty result as null, so no tooltip and an empty tooltip read the same.
    for (const MOUSERECT* record : standin::mouse_records(gauge.header())) {
        if (record->record_kind == MOUSE_RECORD_TOOLTIP && record->action.tooltip_text != nullptr) {
            return record->action.tooltip_text;
        }
    }
    return "";
}

}  // namespace

// The gauge must have its instance, which is dereferenced unchecked. The index given to each
// element is its position in the instance's element list.
json gauge_json(const session_gauge& gauge)
{
    json elements = json::array();
    const auto& states = gauge.instance->elements();
    for (size_t i = 0; i < states.size(); ++i) {
        elements.push_back(element_json(states[i], i));
    }
    std::string tooltip = tooltip_of(*gauge.instance);
    return {{"name", gauge.name},
            {"module", with_paths_shown(std::filesystem::path(gauge.module_file).generic_string())},
            {"size", {gauge.native_width, gauge.native_height}},
            {"tooltip", tooltip.empty() ? json(nullptr) : json(tooltip)},
            {"mouse_areas", mouse_areas_json(*gauge.instance)},
            {"elements", elements}};
}

json key_events_json(const panel_session& session)
{
    json events = json::array();
    // One entry can stand for a run of events, so a total is the sum of `count`, not the length of
    // this array.
    for (const key_event_entry& entry : session.key_events()) {
        const host_catalogue::key_event* known = host_catalogue::key_event_by_number(entry.event);
        events.push_back({{"event", entry.event},
                          {"name", known != nullptr ? json(known->name) : json(nullptr)},
                          {"value", entry.value},
                          {"gauge", entry.gauge},
                          {"cause", entry.cause},
                          {"first_frame", entry.first_frame},
                          {"last_frame", entry.last_frame},
                          {"count", entry.count}});
    }
    return events;
}

json named_variables_json()
{
    json named = json::array();
    // These are the values at the time of the call; the way they got there is in
    // named_changes_json.
    for (const standin::named_variable& variable : standin::panel_host::get().named_variables()) {
        named.push_back({{"name", variable.name}, {"type", variable.var_type}, {"value", variable.value}});
    }
    return named;
}

json named_changes_json(const panel_session& session)
{
    json changes = json::array();
    for (const named_change_entry& change : session.named_changes()) {
        // The test is whether a value is present, not whether it is zero: a variable changed to 0
        // reads 0, while null in `after` means it was withdrawn.
        changes.push_back({{"frame", change.frame},
                           {"name", change.name},
                           {"before", change.before ? json(*change.before) : json(nullptr)},
                           {"after", change.after ? json(*change.after) : json(nullptr)},
                           {"by", change.by}});
    }
    return changes;
}

json click_json(const click_entry& click)
{
    const standin::mouse_hit& hit = click.result.hit;
    json events = json::array();
    json event_names = json::array();
    // The two arrays run in parallel: name i belongs to event i. An unknown event adds a null name
    // rather than nothing, as a gap would shift every later name.
    for (const standin::key_event_record& record : click.result.key_events) {
        events.push_back({{"event", record.key_event}, {"value", record.value}});
        const host_catalogue::key_event* known = host_catalogue::key_event_by_number(record.key_event);
        event_names.push_back(known != nullptr ? json(known->name) : json(nullptr));
    }
    // Stays null when the click hit no area. The index counts from 0 and the number from 1, so
    // index 0 is written as area 1.
    json area = nullptr;
    if (hit.area != nullptr) {
        const PIXBOX& box = hit.area->box;
        area = {{"number", hit.area_index + 1}, {"box", {box.x, box.y, box.width, box.height}}};
    }
    // Whether a handler was called is worked out from the hit: there must be an area and it must
    // have a handler. `handler_result` is written in either case, so it has meaning only where
    // `handler_called` is true.
    return {{"gauge", click.gauge},
            {"frame", click.frame},
            {"x", click.x},
            {"y", click.y},
            {"area", area},
            {"cursor", hit.cursor},
            {"cursor_name", cursor_name(hit.cursor)},
            {"tooltip", hit.tooltip.empty() ? json(nullptr) : json(hit.tooltip)},
            {"handler_called", hit.area != nullptr && hit.area->action.handler != nullptr},
            {"handler_result", click.result.handler_result},
            {"key_events", events},
            {"key_event_names", event_names}};
}

// `variables` and `inputs` are put in as the caller built them; the rest is read here. Gauges keep
// the order in which the session holds them.
json session_state_json(const panel_session& session, const json& variables, const json& inputs)
{
    json gauges = json::array();
    for (const session_gauge& gauge : session.gauges()) {
        gauges.push_back(gauge_json(gauge));
    }
    json state = {{"frames", session.frames_driven()},
                  {"variables", variables},
                  {"inputs", inputs},
                  {"gauges", gauges},
                  {"key_events", key_events_json(session)},
                  {"named_variables", named_variables_json()},
                  {"named_changes", named_changes_json(session)},
                  {"sound", sound_json()}};
    // Only a panel with gauges the bench could not load has these, so that
    // every other state reads as before.
    if (!session.placeholders().empty()) {
        state["placeholders"] = placeholders_json(session);
    }
    return state;
}

json placeholders_json(const panel_session& session)
{
    json placeholders = json::array();
    // The window is given by its section name instead of its index. `at` throws std::out_of_range
    // for an index the layout does not have, so placeholders must be kept in step with the
    // layout's windows.
    for (const session_placeholder& placeholder : session.placeholders()) {
        placeholders.push_back({{"module", message_excerpt(placeholder.module_name, 200)},
                                {"gauge", message_excerpt(placeholder.gauge_name, 200)},
                                {"window", session.layout().windows.at(placeholder.window).section},
                                {"key", placeholder.key},
                                {"place", {placeholder.x, placeholder.y, placeholder.width, placeholder.height}},
                                {"reason", message_excerpt(placeholder.reason, 200)},
                                {"source", message_excerpt(placeholder.source, 400)}});
    }
    return placeholders;
}

json sound_json()
{
    // The ledger is taken once, so all five counts come from the same reading.
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    return {{"attached", ledger.attach_count},
            {"detached", ledger.detach_count},
            {"play_calls", ledger.play_calls},
            {"stop_calls", ledger.stop_calls},
            {"terminate_calls", ledger.terminate_calls}};
}

}  // namespace bench
