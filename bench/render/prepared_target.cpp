/*
 * Sets up a panel session from command-line options, drives it for the asked number of cycles, and
 * turns its state into JSON, text or PNG files. prepare works in a fixed order: options parsed,
 * session built, responder hooked in, variables set, session started, inputs checked, cycles run.
 * The report, print and picture functions then read the session without driving it further.
 * Callers take report_json before they stop the session and hand its named variables to
 * print_events afterwards.
 */
#include "prepared_target.h"

#include "responses_json.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "host_error.h"
#include "input_limits.h"
#include "input_checks.h"
#include "message_text.h"
#include "output_files.h"
#include "panel_host.h"
#include "panel_picture.h"
#include "panel_session.h"
#include "picture_files.h"
#include "program_paths.h"
#include "session_json.h"
#include "target_layout.h"
#include "value_assignments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace bench {

using json = nlohmann::json;

namespace {

// Keyed by token, so a token given twice keeps its later value: 65=1000 and then 65=1500 gives 65
// once, at 1500, while inputs_json lists both.
json variables_json(const std::vector<variable_assignment>& variables)
{
    json result = json::object();
    for (const variable_assignment& variable : variables) {
        result[std::to_string(variable.token)] = value_json(variable.value);
    }
    return result;
}

// The same values with their names and units, in the order given.
json inputs_json(const std::vector<variable_assignment>& variables)
{
    json inputs = json::array();
    for (const variable_assignment& variable : variables) {
        inputs.push_back(input_json(variable.token, variable.value));
    }
    return inputs;
}

}  // namespace

// Placeholders stand in for gauges of a panel file; a module named alone
// that cannot be loaded leaves nothing to show, and is refused.
bool is_panel_file(const std::string& target)
{
    return ends_with_folded(target, ".cfg");
}

prepared_target prepare(const target_options& options)
{
    // At least one cycle is needed, because the input problems are settled at the end of the
    // first.
    if (options.frames < 1 || options.frames > limits::render_frames) {
        throw bench_error("--frames " + std::to_string(options.frames) + ": expected from 1 to " +
                          std::to_string(limits::render_frames) + " update-and-draw cycles");
    }
    prepared_target prepared;
    std::map<int32_t, double> values;
    for (const std::string& text : options.variables) {
        prepared.variables.push_back(parse_variable_assignment(text));
        // The session gets one value per token, the last given; prepared.variables keeps each
        // assignment for the report.
        values[prepared.variables.back().token] = prepared.variables.back().value;
    }
    for (const std::string& text : options.named) {
        prepared.named.push_back(parse_named_assignment(text));
    }
    prepared.session = std::make_unique<panel_session>(
        target_layout(options.target, {.allow_module_paths = options.allow_module_paths}),
        gauges_folder_of(options.gauges_folder), session_options{.strict = options.strict || !is_panel_file(options.target), .skip = options.skip});
    panel_session& session = *prepared.session;
    for (const std::string& note : session.notes()) {
        std::cerr << "gauge-bench: note: " << with_paths_shown(note) << "\n";
    }
    if (std::optional<responses> rules = responses_named(options.responses)) {
        // render and click drive cycles at no rate of their own: a move rule takes the default 18 a second.
        prepared.answers = std::make_unique<responder>(std::move(*rules), 1.0 / 18);
        // The hook holds a reference to the session and a plain pointer to the responder. Both
        // objects sit on the heap behind unique_ptr, so they keep their addresses when prepared is
        // returned; neither may be replaced while the hook can still run.
        session.before_update = [&session, answers = prepared.answers.get()] { answers->answer(session); };
    }
    // Set before start, so that the values are already there when the gauges are created.
    session.set_variables(values);
    session.start();
    // Placement, name and token problems gather in this one object and are settled together after
    // the first cycle, not one at a time.
    input_problems problems;
    check_placements(session, problems);
    std::vector<name_use> names;
    for (const named_assignment& named : prepared.named) {
        names.push_back({named.name, "--named " + message_excerpt(named.name) + "=" + std::to_string(named.value)});
    }
    check_names_registered(names, problems);
    for (int frame = 0; frame < options.frames; ++frame) {
        session.set_frame(frame);
        // Held by the other party before every cycle: the collective's first
        // draw sets its word back to 0, and the next cycle writes it again.
        for (const named_assignment& named : prepared.named) {
            session.write_named(named.name, named.value, "--named");
        }
        session.cycle();
        if (frame == 0) {
            // The variable lists show in the lookups of the first update.
            std::vector<token_use> tokens;
            // variables[i] was parsed from options.variables[i], so the same index gives the text
            // as the user typed it.
            for (size_t i = 0; i < prepared.variables.size(); ++i) {
                tokens.push_back({prepared.variables[i].token, "--set " + message_excerpt(options.variables[i])});
            }
            check_tokens_read(session, tokens, problems);
            problems.settle(options.allow_unknown);
        }
    }
    return prepared;
}

// The answers go into the report's key events in place, and "responses" appears only when prepare
// set up a responder.
json report_json(const prepared_target& prepared)
{
    json report =
        session_state_json(*prepared.session, variables_json(prepared.variables), inputs_json(prepared.variables));
    if (prepared.answers) {
        add_answers(report["key_events"], *prepared.answers);
        report["responses"] = prepared.answers->rules().label;
    }
    return report;
}

void print_gauge(std::ostream& out, const session_gauge& gauge)
{
    out << gauge.name << " (" << shown_path(gauge.module->file()) << "), " << gauge.native_width << " x "
        << gauge.native_height << " gauge pixels\n";
    const auto& elements = gauge.instance->elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const standin::element_state& element = elements[i];
        out << "  " << i << " " << element_kind_name(element.kind);
        // Id 0 is printed like other ids; only a negative one is left out.
        if (element.bitmap_id >= 0) {
            out << " " << bitmap_id_text(element.bitmap_id);
        }
        // The first value follows a colon and the later ones a comma, and an element without
        // values prints neither.
        for (size_t v = 0; v < element.values.size(); ++v) {
            out << (v == 0 ? ": " : ", ") << number_text(element.values[v]);
        }
        for (const standin::element_source& source : standin::element_sources(element.element)) {
            // Sources whose variable has token 0 are skipped, as there is no token to show for
            // them.
            if (source.variable->token != 0) {
                out << " [" << source.role << " from " << token_text(source.variable->token) << " = "
                    << number_text(source.variable->value) << "]";
            }
        }
        if (element.kind == ELEMENT_TYPE_STRING) {
            out << " text \"" << element.text << "\"";
        }
        if (element.hidden) {
            out << " (hidden)";
        }
        out << "\n";
    }
}

// named_variables comes from the caller's report and not from the session, because render and
// click print after stop, when the variables are withdrawn. Each value is streamed as JSON, so a
// text value would show its quotes.
void print_events(std::ostream& out, const panel_session& session, const json& named_variables)
{
    for (const key_event_entry& entry : session.key_events()) {
        out << "key event " << host_catalogue::describe_key_event(entry.event) << ", value " << entry.value << ", from "
            << entry.gauge << " at " << entry.cause;
        if (entry.count > 1) {
            out << ", " << entry.count << " times";
        }
        out << "\n";
    }
    for (const json& variable : named_variables) {
        out << "named variable " << variable["name"].get<std::string>() << " = " << variable["value"] << "\n";
    }
}

// Returns the paths written in two objects, gauges by name and windows by section; the second
// stays empty when is_panel is false. A failure partway leaves the files already written in the
// folder.
json write_pictures(const panel_session& session, const std::filesystem::path& folder, bool is_panel)
{
    prepare_picture_folder(folder, "--out");
    json written = {{"gauges", json::object()}, {"windows", json::object()}};
    const picture_file_parts parts = picture_file_parts_of(session);
    std::vector<render::picture> pictures;
    pictures.reserve(session.gauges().size());
    for (size_t g = 0; g < session.gauges().size(); ++g) {
        const session_gauge& gauge = session.gauges()[g];
        // Kept in the order of session.gauges(), since compose_session_window gets the whole list
        // and only a window's index. The file names in parts are matched by index in the same way.
        pictures.push_back(session.draw_picture(gauge));
        std::filesystem::path file = folder / (parts.gauges[g] + ".png");
        write_picture(pictures.back(), file);
        written["gauges"][gauge.name] = file.generic_string();
    }
    if (is_panel) {
        const auto& windows = session.layout().windows;
        for (size_t w = 0; w < windows.size(); ++w) {
            std::filesystem::path file = folder / (parts.windows[w] + ".png");
            write_picture(compose_session_window(session, pictures, w), file);
            written["windows"][windows[w].section] = file.generic_string();
        }
    }
    return written;
}

bool is_panel_target(const std::string& target)
{
    // The empty target is the built-in panel, so it gets window pictures as well.
    return target.empty() || ends_with_folded(target, ".cfg");
}

}  // namespace bench
