/*
 * Carries out the render, inspect and click subcommands and prints the outcome as text or JSON.
 * Render and click share one path: the values are parsed, a session is built and started, the
 * inputs are checked and the cycles driven; click then adds one click and one more cycle. Both
 * take pictures and report from the running session, stop it, and add the sound counts last, so
 * these steps must stay in that order. Inspect drives no session: it finds a module file and
 * prints its declarations. The three commands return 0 or throw.
 */
#include "commands.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "host_error.h"
#include "input_limits.h"
#include "input_checks.h"
#include "message_text.h"
#include "module_declarations.h"
#include "module_lookup.h"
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

std::filesystem::path gauges_folder_of(const std::string& given)
{
    return given.empty() ? default_gauges_folder() : std::filesystem::path(given);
}

// Sets up the session the way render and click share: values set, gauges
// created, `frames` cycles driven with the named values held before each.
struct prepared_target {
    // Kept in command-line order, repeats included, for the reports and the checks; the session
    // itself gets a map in which a repeated token has its last value.
    std::vector<variable_assignment> variables;
    std::vector<named_assignment> named;
    std::unique_ptr<panel_session> session;
};

prepared_target prepare(const target_options& options)
{
    // Refused before anything is parsed or created. The lower bound also matters further down: the
    // input problems are settled within the first cycle, so there must be one.
    if (options.frames < 1 || options.frames > limits::render_frames) {
        throw bench_error("--frames " + std::to_string(options.frames) + ": expected from 1 to " +
                          std::to_string(limits::render_frames) + " update-and-draw cycles");
    }
    prepared_target prepared;
    std::map<int32_t, double> values;
    for (const std::string& text : options.variables) {
        prepared.variables.push_back(parse_variable_assignment(text));
        // With 65=1500 followed by 65=1600 the session sees 1600, while `prepared.variables` holds
        // both.
        values[prepared.variables.back().token] = prepared.variables.back().value;
    }
    for (const std::string& text : options.named) {
        prepared.named.push_back(parse_named_assignment(text));
    }
    prepared.session = std::make_unique<panel_session>(
        target_layout(options.target, {.allow_module_paths = options.allow_module_paths}),
        gauges_folder_of(options.gauges_folder));
    panel_session& session = *prepared.session;
    // The values go in before start, so they are in place by the time the gauges run.
    session.set_variables(values);
    session.start();
    // Problems are collected rather than thrown one by one. Placements and names can be checked
    // now, but unread tokens need a cycle first, so settle waits for all three checks.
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
        // Settling in the first cycle means a refused input does not cost the remaining cycles.
        // With allow_unknown set, the run is meant to go on.
        if (frame == 0) {
            // The variable lists show in the lookups of the first update.
            std::vector<token_use> tokens;
            // One index serves both lists because `prepared.variables` was filled from
            // `options.variables` one for one; the message can then quote the text as it was
            // typed.
            for (size_t i = 0; i < prepared.variables.size(); ++i) {
                tokens.push_back({prepared.variables[i].token, "--set " + message_excerpt(options.variables[i])});
            }
            check_tokens_read(session, tokens, problems);
            problems.settle(options.allow_unknown);
        }
    }
    return prepared;
}

// JSON object keys are strings, so token 65 becomes "65". A token given twice keeps its last
// value, as in the map the session was given.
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

// Reads the session as it stands at the call, so callers take the report before stop.
json report_json(const prepared_target& prepared)
{
    return session_state_json(*prepared.session, variables_json(prepared.variables), inputs_json(prepared.variables));
}

// Writes a heading and then a line for each element: index, kind, bitmap if it has one, and the
// values its callbacks returned. A needle at index 2 with no bitmap and the values 1500 and 0
// starts "  2 needle: 1500, 0".
void print_gauge(std::ostream& out, const session_gauge& gauge)
{
    out << gauge.name << " (" << shown_path(gauge.module->file()) << "), " << gauge.native_width << " x "
        << gauge.native_height << " gauge pixels\n";
    const auto& elements = gauge.instance->elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const standin::element_state& element = elements[i];
        out << "  " << i << " " << element_kind_name(element.kind);
        if (element.bitmap_id >= 0) {
            out << " " << bitmap_id_text(element.bitmap_id);
        }
        for (size_t v = 0; v < element.values.size(); ++v) {
            out << (v == 0 ? ": " : ", ") << number_text(element.values[v]);
        }
        for (const standin::element_source& source : standin::element_sources(element.element)) {
            // Token 0 names no host variable, just as `--set` refuses it, so a source with that
            // token is left out.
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

// The named variables come as JSON out of the report, not from the session, because callers print
// after stop, when the variables have been withdrawn.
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

// Writes one PNG per gauge, and one per window for a panel, into `folder`.
json write_pictures(const panel_session& session, const std::filesystem::path& folder, bool is_panel)
{
    prepare_picture_folder(folder, "--out");
    json written = {{"gauges", json::object()}, {"windows", json::object()}};
    const picture_file_parts parts = picture_file_parts_of(session);
    // Filled in the order of session.gauges() with no gauge skipped, since the windows further
    // down are composed from this list.
    std::vector<render::picture> pictures;
    pictures.reserve(session.gauges().size());
    for (size_t g = 0; g < session.gauges().size(); ++g) {
        const session_gauge& gauge = session.gauges()[g];
        pictures.push_back(session.draw_picture(gauge));
        std::filesystem::path file = folder / (parts.gauges[g] + ".png");
        write_picture(pictures.back(), file);
        // The file name comes from `parts` but the entry is keyed by the gauge's own name, which
        // is how render_command finds the picture again.
        written["gauges"][gauge.name] = file.generic_string();
    }
    // For a single module "windows" stays an empty object, so code that loops over it prints
    // nothing and needs no check of its own.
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

// An empty target is the built-in panel and so counts as one; the ending is compared without
// regard to letter case.
bool is_panel_target(const std::string& target)
{
    return target.empty() || ends_with_folded(target, ".cfg");
}

}  // namespace

// Pictures and report are taken while the session runs; the text output is printed from the
// stopped session and the saved report.
int render_command(const target_options& options)
{
    prepared_target prepared = prepare(options);
    panel_session& session = *prepared.session;
    json pictures;
    if (options.pictures) {
        pictures = write_pictures(session, options.out.value_or("out/render"), is_panel_target(options.target));
    }
    // The named variables as the gauges left them, before kill withdraws them.
    json report = report_json(prepared);
    // The sound counts are read after this call, so they include what the gauges do while being
    // stopped.
    session.stop();
    report["sound"] = sound_json();
    if (options.json) {
        if (options.pictures) {
            for (json& gauge : report["gauges"]) {
                gauge["picture"] = pictures["gauges"][gauge["name"].get<std::string>()];
            }
            report["window_pictures"] = pictures["windows"];
        }
        // Text from a module may not be valid UTF-8, on which a plain dump would throw; the
        // replace handler writes a substitute character for the bad bytes.
        std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return 0;
    }
    for (const variable_assignment& variable : prepared.variables) {
        std::cout << "set " << token_text(variable.token) << " = " << number_text(variable.value) << "\n";
    }
    // The gauges are read here after stop, so the session has to keep them and their last drawn
    // values until it is destroyed.
    for (const session_gauge& gauge : session.gauges()) {
        print_gauge(std::cout, gauge);
        if (options.pictures) {
            std::cout << "  picture: " << pictures["gauges"][gauge.name].get<std::string>() << "\n";
        }
    }
    if (options.pictures) {
        for (const auto& [section, file] : pictures["windows"].items()) {
            std::cout << "window " << section << ": " << file.get<std::string>() << "\n";
        }
    }
    std::cout << session.frames_driven() << " update-and-draw cycles\n";
    print_events(std::cout, session, report["named_variables"]);
    return 0;
}

// Takes a module name or a module file and refuses a panel, since the declarations are those of
// one module.
int inspect_command(const inspect_options& options)
{
    if (ends_with_folded(options.target, ".cfg")) {
        throw bench_error("inspect " + options.target + ": expected a module name or a module file (.gau), not a panel");
    }
    panel_layout layout = target_layout(options.target);
    // The layout made for a module target is used for its first gauge alone, which holds either
    // the path given or the name to look up.
    const panel_gauge& placement = layout.windows.front().gauges.front();
    // A path wins over a name. The name is completed with ".gau" inside the gauges folder, so a
    // module "x" is expected at x.gau there.
    std::filesystem::path file = !placement.module_path.empty()
                                     ? std::filesystem::path(placement.module_path)
                                     : gauges_folder_of(options.gauges_folder) / (placement.module_name + ".gau");
    // The overload with an error code does not throw when the file cannot be queried; that case
    // also ends in the lookup below, whose text explains the problem.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) {
        validator::module_lookup found =
            validator::find_module(placement.module_path.empty() ? placement.module_name : placement.module_path,
                                   gauges_folder_of(options.gauges_folder));
        throw bench_error("inspect " + found.problem);
    }
    json declarations;
    // Errors from loading the module are thrown again as bench_error with the target in front, so
    // the message says which module it concerns.
    try {
        declarations = inspect_module(file, native_bitmap_folder(placement.module_name));
    } catch (const standin::host_error& error) {
        throw bench_error("inspect " + options.target + ": " + error.what());
    }
    if (options.json) {
        std::cout << declarations.dump(2) << "\n";
    } else {
        print_declarations(std::cout, declarations);
    }
    return 0;
}

// Drives the cycles of prepare, clicks one gauge, runs one more cycle and reports the state after
// it, along with what the click itself hit and sent.
int click_command(const click_options& options)
{
    prepared_target prepared = prepare(options.target);
    panel_session& session = *prepared.session;
    session_gauge* gauge = nullptr;
    // A name given with --gauge is used even if the panel holds one gauge. Without it, a lone
    // gauge is taken, and any other number of gauges is refused rather than guessed at.
    if (!options.gauge.empty()) {
        gauge = &session.gauge(options.gauge, "--gauge");
    } else if (session.gauges().size() == 1) {
        gauge = &session.gauges().front();
    } else {
        throw bench_error("click: the panel holds " + std::to_string(session.gauges().size()) +
                          " gauges: expected --gauge NAME to say which to click");
    }
    // The position is in the gauge's own pixels, not those of its window. For a width of 300, x
    // may run from 0 to 299.
    if (options.x < 0 || options.y < 0 || options.x >= gauge->native_width || options.y >= gauge->native_height) {
        throw bench_error("click " + std::to_string(options.x) + " " + std::to_string(options.y) +
                          ": expected a pixel of " + gauge->name + ", x from 0 to " +
                          std::to_string(gauge->native_width - 1) + " and y from 0 to " +
                          std::to_string(gauge->native_height - 1));
    }
    // The cycles in prepare used the frame numbers 0 to frames - 1, so the click and the cycle
    // after it get the next one: frame 3 after the usual 3 cycles.
    session.set_frame(options.target.frames);
    click_entry click = session.click(*gauge, options.x, options.y);
    // The click's effect shows at the next draw.
    session.cycle();
    json pictures;
    // Unlike render, click has no default folder, so it writes pictures only when --out is given.
    // They are drawn after the extra cycle and show the click's effect.
    if (options.target.pictures && options.target.out) {
        pictures = write_pictures(session, *options.target.out, is_panel_target(options.target.target));
    }
    json report = report_json(prepared);
    session.stop();
    report["sound"] = sound_json();
    if (options.target.json) {
        report["frames_before_click"] = options.target.frames;
        report["click"] = click_json(click);
        std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return 0;
    }
    // The hit describes the moment of the click, not the state after the next cycle. Its area is a
    // pointer that is followed below, after stop, so the areas must still exist then.
    const standin::mouse_hit& hit = click.result.hit;
    std::cout << "click on " << gauge->name << " at (" << options.x << ", " << options.y << ") after "
              << options.target.frames << " cycles\n";
    if (hit.area == nullptr) {
        std::cout << "  no mouse area there: no cursor, no tooltip, no handler called\n";
    } else {
        const PIXBOX& box = hit.area->box;
        // Areas are numbered from 1 for the user while the index starts at 0. A box of width and
        // height 0 stands for the whole gauge.
        std::cout << "  area " << hit.area_index + 1 << " (" << box.x << ", " << box.y << ", " << box.width << ", "
                  << box.height << ")" << (box.width == 0 && box.height == 0 ? ", the whole gauge" : "") << "\n";
        std::cout << "  cursor " << hit.cursor << " (" << cursor_name(hit.cursor) << ")\n";
        std::cout << "  tooltip " << (hit.tooltip.empty() ? "none" : "\"" + hit.tooltip + "\"") << "\n";
    }
    // These are the events sent during the click alone; print_events at the end lists those of the
    // whole session.
    if (click.result.key_events.empty()) {
        std::cout << "  no key events sent by the click\n";
    }
    for (const standin::key_event_record& record : click.result.key_events) {
        std::cout << "  key event sent: " << host_catalogue::describe_key_event(record.key_event) << ", value "
                  << record.value << "\n";
    }
    std::cout << "state after the next update and draw:\n";
    print_gauge(std::cout, *gauge);
    print_events(std::cout, session, report["named_variables"]);
    return 0;
}

}  // namespace bench
