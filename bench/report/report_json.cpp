/*
 * Turns a flown session and its scenario into the JSON that the report page reads, and puts that
 * JSON into the page's HTML. The builders take both as const and only read them. sample_values
 * tells gauges and elements apart by position alone, in the order of session.gauges() and of each
 * gauge's element list, and layout_json lists its gauges in that same order, so the two can be
 * matched by index. report_page fills the template through embed_page_data first and then adds the
 * window picker where the data calls for it.
 */
#include "report_json.h"

#include "bench_error.h"
#include "default_files.h"
#include "host_catalogue.h"
#include "picture_files.h"
#include "session_json.h"

#include <algorithm>
#include <cmath>

namespace bench {

using json = nlohmann::json;

namespace {

// A missing `before` means the name was new, a missing `after` that it went away. One of the two
// must be set: with no `before`, `after` is read unchecked. A change from 3 to 7 reads "NAME 3 ->
// 7".
std::string describe_named_change(const named_change_entry& change)
{
    auto text = [](const std::optional<uint32_t>& value) { return std::to_string(*value); };
    if (!change.before) {
        return change.name + " registered (" + text(change.after) + ")";
    }
    if (!change.after) {
        return change.name + " withdrawn";
    }
    return change.name + " " + text(change.before) + " -> " + text(change.after);
}

// The first event follows a blank and later ones a comma, so two events A and B give "sent key
// event A, B".
std::string sent_events(const std::vector<standin::key_event_record>& events)
{
    if (events.empty()) {
        return "no key event sent";
    }
    std::string text = "sent key event";
    for (size_t i = 0; i < events.size(); ++i) {
        text += (i == 0 ? " " : ", ") + host_catalogue::describe_key_event(events[i].key_event);
    }
    return text;
}

}  // namespace

// Scales to milliseconds, rounds, and scales back: a frame at 1.23456 s becomes 1235 / 1000 =
// 1.235.
json time_json(const scenario& flight, int frame)
{
    return std::round(flight.frame_time(frame) * 1000.0) / 1000.0;
}

// report_stream::add reads this array as values[g][e], so no gauge or element may be left out or
// moved. "t" is there only for string elements, and its presence is what makes add write the text
// and hidden columns.
json sample_values(const panel_session& session)
{
    json gauges = json::array();
    for (const session_gauge& gauge : session.gauges()) {
        json elements = json::array();
        for (const standin::element_state& element : gauge.instance->elements()) {
            json values = json::array();
            for (double value : element.values) {
                values.push_back(value_json(value));
            }
            json entry = {{"v", values}, {"h", element.hidden}};
            if (element.kind == ELEMENT_TYPE_STRING) {
                entry["t"] = element.text;
            }
            elements.push_back(entry);
        }
        gauges.push_back(elements);
    }
    return gauges;
}

json layout_json(const panel_session& session)
{
    json windows = json::array();
    // One file name part per window, by the same index as the layout's windows; report_pictures
    // writes its stills under these same names.
    const std::vector<std::string> stills = picture_file_parts_of(session).windows;
    for (size_t w = 0; w < session.layout().windows.size(); ++w) {
        const panel_window& window = session.layout().windows[w];
        windows.push_back({{"section", window.section},
                           {"width", window.width},
                           {"height", window.height},
                           {"still", stills[w] + ".png"}});
        // What panel builders' files add; a layout of one window without them reads as before.
        if (session.layout().windows.size() > 1 || window.virtual_cockpit) {
            windows.back()["title"] = window.title;
            if (window.virtual_cockpit) {
                windows.back()["texture"] = window.texture;
            }
        }
    }
    json gauges = json::array();
    for (const session_gauge& gauge : session.gauges()) {
        json description = gauge_json(gauge);
        json elements = json::array();
        for (const json& element : description["elements"]) {
            json sources = json::array();
            // Each source is a copy, so "value" can be dropped from it: the layout is written once
            // for the whole run, while values change with the frames and belong to the samples.
            for (json source : element["sources"]) {
                source.erase("value");
                sources.push_back(source);
            }
            elements.push_back({{"kind", element["kind"]}, {"bitmap", element["bitmap"]}, {"sources", sources}});
        }
        // Replaced only after the loop above, which walks the old array. The new elements keep
        // just three keys; others, such as the "value_names" that the CSV header uses, do not
        // reach the page.
        description["elements"] = elements;
        // The variable list is module state the page cannot see; the
        // catalogue holds it for our modules (its test checks it against them).
        json variable_list = json::array();
        const std::string module_gauge = gauge.module->gauge_name();
        for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
            for (const host_catalogue::reader& who : variable.read_by) {
                // A reader with an element of 0 or more is one element of the gauge and is passed
                // over here; only a negative element counts for the gauge's own list.
                if (who.gauge == module_gauge && who.element < 0) {
                    variable_list.push_back({{"token", variable.token}, {"name", variable.name}, {"unit", variable.unit}});
                }
            }
        }
        description["variable_list"] = variable_list;
        description["window"] = gauge.window;
        description["place"] = {gauge.x, gauge.y, gauge.width, gauge.height};
        gauges.push_back(description);
    }
    return {{"windows", windows}, {"gauges", gauges}};
}

json inputs_json(const scenario& flight)
{
    json inputs = json::array();
    for (const int32_t token : flight.tokens()) {
        // The keys are all set to null first, so a token the catalogue does not know still gives
        // an entry of the same shape, in its place in token order.
        json input = {{"token", token}, {"name", nullptr}, {"unit", nullptr}, {"meaning", nullptr},
                      {"drawn_range", nullptr}};
        if (const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token)) {
            input["name"] = known->name;
            input["unit"] = known->unit;
            input["meaning"] = known->meaning;
            if (known->drawn_range) {
                input["drawn_range"] = {known->drawn_range->first, known->drawn_range->second};
            }
        }
        inputs.push_back(input);
    }
    return inputs;
}

// Entries are gathered kind by kind and sorted at the end. Each one needs an integer "frame",
// those in unheard_writes included, because the sort reads it without a check.
json timeline_json(const scenario& flight, const panel_session& session, const json& unheard_writes)
{
    json timeline = json::array();
    for (const scenario_note& note : flight.notes) {
        int frame = flight.frame_of(note.time);
        timeline.push_back({{"frame", frame}, {"time", time_json(flight, frame)}, {"kind", "note"}, {"text", note.text}});
    }
    for (const key_event_entry& entry : session.key_events()) {
        if (entry.cause.starts_with("click")) {
            continue;  // the click's own entry names the events it sent
        }
        std::string text = "key event " + host_catalogue::describe_key_event(entry.event) + " from " + entry.gauge +
                           " at " + entry.cause;
        if (entry.count > 1) {
            // Cuts rather than rounds: 12.5 becomes "12.500000" and then its first five
            // characters, "12.50".
            text += ", at " + std::to_string(entry.count) + " updates to " +
                    std::to_string(flight.frame_time(entry.last_frame)).substr(0, 5) + " s";
        }
        // An entry that stands for several updates is placed at its first frame; "last_frame" and
        // "count" carry the rest.
        timeline.push_back({{"frame", entry.first_frame},
                            {"time", time_json(flight, entry.first_frame)},
                            {"last_frame", entry.last_frame},
                            {"kind", "key event"},
                            {"event", entry.event},
                            {"gauge", entry.gauge},
                            {"count", entry.count},
                            {"text", text}});
    }
    for (const named_change_entry& change : session.named_changes()) {
        timeline.push_back({{"frame", change.frame},
                            {"time", time_json(flight, change.frame)},
                            {"kind", "named variable"},
                            {"text", describe_named_change(change) + " (" + change.by + ")"}});
    }
    for (const json& write : unheard_writes) {
        timeline.push_back(write);
    }
    for (const click_entry& click : session.clicks()) {
        const standin::mouse_hit& hit = click.result.hit;
        std::string text = "click on " + click.gauge + " at (" + std::to_string(click.x) + ", " +
                           std::to_string(click.y) + "): ";
        if (hit.area == nullptr) {
            text += "no mouse area";
        } else {
            // area_index counts from 0 and the text from 1, so index 0 reads "area 1". A hit
            // without an area has taken the other branch, so its index is not shown.
            text += "area " + std::to_string(hit.area_index + 1) + ", cursor " + cursor_name(hit.cursor) +
                    (hit.tooltip.empty() ? "" : ", tooltip \"" + hit.tooltip + "\"") + ", " +
                    sent_events(click.result.key_events);
        }
        timeline.push_back({{"frame", click.frame},
                            {"time", time_json(flight, click.frame)},
                            {"kind", "click"},
                            {"gauge", click.gauge},
                            {"text", text},
                            {"click", click_json(click)}});
    }
    // Stable, so entries of one frame stay in the order they were added: notes, key events, named
    // variables, unheard writes, clicks.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const json& a, const json& b) { return a["frame"].get<int>() < b["frame"].get<int>(); });
    return timeline;
}

std::string embed_page_data(std::string_view page_template, const json& data)
{
    std::string page(page_template);
    // The data sits in a <script type="application/json"> element, read with
    // JSON.parse. Written with every '<', '>' and '&' as a JSON escape, no
    // text of a module or a file can end the element or open markup; bytes
    // that are not UTF-8 become U+FFFD rather than stopping the report.
    const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string safe;
    safe.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        switch (c) {
        case '<': safe += "\\u003c"; break;
        case '>': safe += "\\u003e"; break;
        case '&': safe += "\\u0026"; break;
        default: safe += c;
        }
    }
    const std::string marker = "REPORT_DATA_JSON";
    // Looked up before the data goes in, so a marker text inside the data cannot be taken for the
    // place. Only the first marker in the template is replaced.
    size_t at = page.find(marker);
    if (at == std::string::npos) {
        throw bench_error("the page has no place for its data");
    }
    page.replace(at, marker.size(), safe);
    return page;
}

std::string report_page(const json& data)
{
    std::string page = embed_page_data(report_page_html, data);
    // Only a panel of several windows, or with placeholders, has the picker:
    // every other report's page is as it was.
    bool backgrounds = false;
    // The key is tested before it is read: on a const json, operator[] must not be given a missing
    // key.
    if (data.contains("windows") && data["windows"].is_array()) {
        for (const json& window : data["windows"]) {
            backgrounds = backgrounds || (window.is_object() && window.contains("background"));
        }
    }
    if ((data.contains("windows") && data["windows"].size() > 1) || data.contains("placeholders") || backgrounds) {
        // The last </body> is the template's own, since embed_page_data has escaped each '<' of
        // the data. A page without one is returned without the picker.
        size_t end = page.rfind("</body>");
        if (end != std::string::npos) {
            page.insert(end, report_window_picker_html);
        }
    }
    return page;
}

}  // namespace bench
