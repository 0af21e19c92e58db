/*
 * Flies a scenario over a panel and writes the outcome as a report folder. run_command reads both
 * inputs, checks clicks and budgets, then drives the session frame by frame: inputs first, then
 * one update, then on sampled frames the pictures and values. The picture_tracks store the changed
 * pictures as files and the samples refer to them by name. After the last frame the layout,
 * samples and timeline are joined into one JSON value, which is written as report.json and also
 * set into the page index.html. The folder takes its final name only after that.
 */
#include "commands.h"

#include "bench_error.h"
#include "default_files.h"
#include "input_limits.h"
#include "host_catalogue.h"
#include "input_checks.h"
#include "panel_host.h"
#include "panel_picture.h"
#include "panel_session.h"
#include "picture_files.h"
#include "program_paths.h"
#include "report_folder.h"
#include "scenario.h"
#include "session_json.h"
#include "text_file.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
// The Windows C library has these functions under names with a leading underscore.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace bench {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The pictures of one gauge (or window) over the run: a new file only when
// the picture differs from the one sampled before it.
class picture_track {
public:
    // Keeps a pointer to the folder, which must outlive the track.
    picture_track(report_folder& folder, std::string stem) : folder_(&folder), stem_(std::move(stem)) {}

    // Returns the picture's path relative to the report folder, as the samples store it: stem
    // "ZEL2_VSI-2" at frame 30 gives "frames/ZEL2_VSI-2-00030.png". An unchanged picture returns
    // the name of the earlier file, so several samples can share one.
    std::string add(const render::picture& picture, int frame)
    {
        // The sizes are compared too, since pictures of different shapes can hold the same run of
        // pixels. An empty file_ means that nothing has been written yet.
        if (!file_.empty() && picture.width == last_.width && picture.height == last_.height &&
            picture.pixels == last_.pixels) {
            return file_;
        }
        char name[32];
        std::snprintf(name, sizeof name, "-%05d.png", frame);
        file_ = "frames/" + stem_ + name;
        write_picture(picture, folder_->path() / file_);
        folder_->count_file(folder_->path() / file_);
        last_ = picture;
        ++written_;
        return file_;
    }
    int written() const { return written_; }

private:
    report_folder* folder_;
    std::string stem_;
    std::string file_;
    render::picture last_;
    int written_ = 0;
};

// One line rewritten in place on a terminal; in a log, a line at every tenth.
class progress_line {
public:
    // Progress goes to stderr, so stdout carries only the closing report line.
    explicit progress_line(bool quiet) : quiet_(quiet), terminal_(isatty(fileno(stderr)) != 0) {}
    void show(int frame, int frames, int pictures)
    {
        // Frames count from 0. At frame 23 of 240 this gives 24 * 100 / 240 = 10, the first line
        // of a new tenth in a log. The last frame is shown in any case.
        int percent = (frame + 1) * 100 / frames;
        if (quiet_ || (!terminal_ && percent / 10 == last_tenth_ && frame + 1 != frames)) {
            return;
        }
        last_tenth_ = percent / 10;
        // "\r" goes back to the start of the line. The numbers only grow during a run, so each
        // text covers the one before it.
        std::fprintf(stderr, "%sflying the scenario: frame %d of %d (%d%%), %d pictures written%s", terminal_ ? "\r" : "",
                     frame + 1, frames, percent, pictures, terminal_ ? "" : "\n");
        std::fflush(stderr);
    }
    // Log lines end themselves; only the line on a terminal is still open.
    void end()
    {
        if (!quiet_ && terminal_) {
            std::fprintf(stderr, "\n");
        }
    }

private:
    bool quiet_;
    bool terminal_;
    int last_tenth_ = -1;
};

// The panel's windows at the last frame, each gauge scaled to its place. The
// report's flipbook lays the gauges' own frames out the same way.
void write_window_stills(const panel_session& session, const std::vector<render::picture>& pictures,
                         const fs::path& folder)
{
    // `pictures` must hold one picture per gauge, in the order of session.gauges(). The file names
    // must match the "still" entries of layout_json.
    const auto& windows = session.layout().windows;
    for (size_t w = 0; w < windows.size(); ++w) {
        write_picture(compose_session_window(session, pictures, w), folder / (file_name_part(windows[w].section) + ".png"));
    }
}

// Every sampled frame may write a picture per gauge: the most a run can
// write is known before it starts.
void check_picture_budget(int frames, int every, size_t gauges, int64_t budget)
{
    // Counts the multiples of `every` below `frames`, plus the last frame if it is not one of
    // them. 10 frames with every = 4 give (10 + 3) / 4 = 3 for frames 0, 4 and 8, and one more for
    // frame 9. This must agree with the sampling test in run_command. The 64-bit type keeps the
    // product from overflowing.
    int64_t samples = (static_cast<int64_t>(frames) + every - 1) / every + ((frames - 1) % every != 0 ? 1 : 0);
    int64_t most = samples * static_cast<int64_t>(gauges);
    if (most > budget) {
        throw bench_error("the run would write up to " + std::to_string(most) + " gauge pictures (" +
                          std::to_string(samples) + " sampled frames x " + std::to_string(gauges) +
                          " gauges), more than the budget of " + std::to_string(budget) +
                          ": sample fewer frames (--every N) or raise the budget with --max-pictures");
    }
}

// Seconds rounded to the millisecond: 1/18 s is stored as 0.056.
json time_json(const scenario& flight, int frame)
{
    return std::round(flight.frame_time(frame) * 1000.0) / 1000.0;
}

// Run before the flight, so a click outside its gauge is reported at once and not at the frame
// where it is due. The limits are the gauge's native size, not its size in the window.
void check_clicks(const scenario& flight, panel_session& session)
{
    for (const scenario_click& click : flight.clicks) {
        session_gauge& gauge = session.gauge(click.gauge, click.where + "/gauge");
        if (click.x >= gauge.native_width || click.y >= gauge.native_height) {
            throw bench_error(click.where + ": expected a pixel of " + gauge.name + ", x from 0 to " +
                              std::to_string(gauge.native_width - 1) + " and y from 0 to " +
                              std::to_string(gauge.native_height - 1) + ", got (" + std::to_string(click.x) + ", " +
                              std::to_string(click.y) + ")");
        }
    }
}

// One array per gauge in session order, the same order as the gauges of layout_json, so the two
// are matched by position. Each element gives its values as "v", its hidden flag as "h" and, for a
// string element only, its text as "t".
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

// The part of the report that is stored once for the whole run; what changes from frame to frame
// is in the samples.
json layout_json(const panel_session& session)
{
    json windows = json::array();
    for (const panel_window& window : session.layout().windows) {
        windows.push_back({{"section", window.section},
                           {"width", window.width},
                           {"height", window.height},
                           {"still", file_name_part(window.section) + ".png"}});
    }
    json gauges = json::array();
    for (const session_gauge& gauge : session.gauges()) {
        json description = gauge_json(gauge);
        json elements = json::array();
        for (const json& element : description["elements"]) {
            json sources = json::array();
            // Each source is a copy, so it can be edited. Its value belongs to one moment and is
            // dropped, as the samples carry the values over time.
            for (json source : element["sources"]) {
                source.erase("value");
                sources.push_back(source);
            }
            elements.push_back({{"kind", element["kind"]}, {"bitmap", element["bitmap"]}, {"sources", sources}});
        }
        description["elements"] = elements;
        // The variable list is module state the page cannot see; the
        // catalogue holds it for our modules (its test checks it against them).
        json variable_list = json::array();
        // The catalogue is searched by the name the module itself gives, not by gauge.name, which
        // names the gauge within the session.
        const std::string module_gauge = gauge.module->gauge_name();
        for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
            for (const host_catalogue::reader& who : variable.read_by) {
                // A negative element marks a reader that is the gauge's variable list and not one
                // of its elements.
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

// The scenario's host variables with their catalogue names, units, meanings
// and drawn ranges, in token order, for the page's tables and plots.
json inputs_json(const scenario& flight)
{
    json inputs = json::array();
    for (const auto& [token, track] : flight.tracks) {
        // Every key is present from the start, so a token that the catalogue does not know still
        // gives a complete entry, with nulls.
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

// No value before means registered, no value after means withdrawn. `text` reads the optional
// without a check, so these tests must come first, and an entry without `before` must have an
// `after`.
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

// Joins the events with commas after one "sent key event"; an empty list gets a text of its own.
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

// Gathers five kinds of entry one after the other and sorts them by frame at the end. Every entry
// therefore needs a "frame", including those that come ready-made in unheard_writes.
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
        // Repeated sends are held as one entry with a count. It stands at its first frame, and the
        // text adds the last time cut to five characters: 12.5 s prints as "12.50".
        if (entry.count > 1) {
            text += ", at " + std::to_string(entry.count) + " updates to " +
                    std::to_string(flight.frame_time(entry.last_frame)).substr(0, 5) + " s";
        }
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
        // Without an area the other fields of the hit are not used. The area index counts from 0
        // and is shown from 1.
        if (hit.area == nullptr) {
            text += "no mouse area";
        } else {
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
    // The sort is stable, so entries of one frame keep the order in which they were added: notes,
    // key events, named changes, unheard writes, clicks.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const json& a, const json& b) { return a["frame"].get<int>() < b["frame"].get<int>(); });
    return timeline;
}

std::string report_page(const json& data)
{
    std::string page(report_page_html);
    // A path or a module text that is not UTF-8 is shown with U+FFFD rather than losing the report.
    std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    // Inside a <script> element, "</" could end it early.
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        safe += text[i];
        // In JSON a '<' can only stand within a string, where "\/" means the same as "/".
        // "</script>" becomes "<\/script>" and reads back unchanged.
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            safe += '\\';
        }
    }
    const std::string marker = "REPORT_DATA_JSON";
    size_t at = page.find(marker);
    if (at == std::string::npos) {
        throw bench_error("the report page has no place for its data");
    }
    // One replacement, made after the text is ready, so the marker's name within the data would
    // stay as it is.
    page.replace(at, marker.size(), safe);
    return page;
}

}  // namespace

// Errors leave as exceptions; the only value returned is 0. If one is thrown before complete(),
// the destructor of `folder` drops the unfinished report.
int run_command(const run_options& options)
{
    panel_layout layout = options.panel.empty()
                              ? default_panel_layout()
                              : read_panel_layout_file(options.panel, {.allow_module_paths = options.allow_module_paths});
    scenario flight = options.scenario.empty() ? default_scenario() : read_scenario_file(options.scenario);
    // A step of 0 would divide by zero in the sampling test.
    if (options.every && *options.every < 1) {
        throw bench_error("--every " + std::to_string(*options.every) + ": expected a whole number of frames, 1 or more");
    }
    // By default about two samples per second: a rate of 18 gives every 9th frame. The lower limit
    // of 1 covers rates so low that half of them rounds to 0.
    const int every = options.every ? *options.every : std::max(1, static_cast<int>(std::lround(flight.rate / 2)));
    fs::path gauges_folder = options.gauges_folder.empty() ? default_gauges_folder() : fs::path(options.gauges_folder);

    for (const auto& [option, value] : {std::pair{"--max-pictures", options.max_pictures},
                                        std::pair{"--max-megabytes", options.max_megabytes}}) {
        if (value && (*value < 1 || *value > 1'000'000'000)) {
            throw bench_error(std::string(option) + " " + std::to_string(*value) +
                              ": expected a whole number from 1 to 1000000000");
        }
    }
    // The output place is checked and locked before anything is flown.
    report_folder folder(options.out, options.force);
    folder.set_disk_budget(options.max_megabytes.value_or(limits::default_max_megabytes));
    panel_session session(layout, gauges_folder);
    // Both checks need the session's gauges but no flown frame, so they stand between its
    // construction and start().
    check_clicks(flight, session);
    check_picture_budget(flight.frame_count(), every, session.gauges().size(),
                         options.max_pictures.value_or(limits::default_max_pictures));
    // write_picture makes no folders, so this one must exist before the first sample.
    fs::create_directories(folder.path() / "frames");
    std::vector<picture_track> gauge_tracks;
    for (const session_gauge& gauge : session.gauges()) {
        // One track per gauge, in session order; the loop below uses the same index for both.
        gauge_tracks.emplace_back(folder, file_name_part(gauge.name));
    }

    const int frames = flight.frame_count();
    progress_line progress(options.quiet);
    json samples = json::array();
    json unheard_writes = json::array();
    // next_write and next_click mark the first entry not yet carried out, so each is done once.
    // The loops stop at the first entry due later, which relies on both lists being in time order.
    size_t next_write = 0;
    size_t next_click = 0;
    int pictures_written = 0;
    session.start();
    for (int frame = 0; frame < frames; ++frame) {
        // The frame number, variables, named writes and clicks all come before cycle(), so the
        // update of this frame already works with them.
        session.set_frame(frame);
        std::map<int32_t, double> values = flight.values_at(flight.frame_time(frame));
        session.set_variables(values);
        for (; next_write < flight.named_writes.size() && flight.frame_of(flight.named_writes[next_write].time) <= frame;
             ++next_write) {
            const scenario_named_write& write = flight.named_writes[next_write];
            // A name that no gauge has registered does not stop the run; the write is kept for the
            // timeline.
            if (!session.write_named(write.name, write.value, "scenario")) {
                unheard_writes.push_back({{"frame", frame},
                                          {"time", time_json(flight, frame)},
                                          {"kind", "named variable"},
                                          {"text", "scenario wrote " + write.name + " = " + std::to_string(write.value) +
                                                       ", but no gauge has registered that name"}});
            }
        }
        for (; next_click < flight.clicks.size() && flight.frame_of(flight.clicks[next_click].time) <= frame;
             ++next_click) {
            const scenario_click& click = flight.clicks[next_click];
            session.click(session.gauge(click.gauge, click.where), click.x, click.y);
        }
        session.cycle();
        if (frame == 0) {
            // The variable lists show in the lookups of the first update.
            input_problems problems;
            check_placements(session, problems);
            check_scenario(flight, session, problems);
            problems.settle(options.allow_unknown);
        }
        // The last frame is sampled even when it is not a multiple of `every`: 10 frames with
        // every = 4 sample 0, 4, 8 and 9. The window stills below depend on that.
        if (frame % every != 0 && frame != frames - 1) {
            continue;
        }
        std::vector<render::picture> pictures;
        json gauge_files = json::array();
        for (size_t g = 0; g < session.gauges().size(); ++g) {
            pictures.push_back(session.draw_picture(session.gauges()[g]));
            // add() may return the file of an earlier sample when the picture is unchanged.
            gauge_files.push_back(gauge_tracks[g].add(pictures.back(), frame));
        }
        if (frame == frames - 1) {
            write_window_stills(session, pictures, folder.path());
        }
        json variables = json::object();
        for (const auto& [token, value] : values) {
            // JSON object keys are text, so the token number is turned into a string.
            variables[std::to_string(token)] = value_json(value);
        }
        samples.push_back({{"frame", frame},
                           {"time", time_json(flight, frame)},
                           {"gauges", gauge_files},
                           {"values", sample_values(session)},
                           {"variables", variables}});
        // Summed afresh at each sample, because every track keeps a running total.
        pictures_written = 0;
        for (const picture_track& track : gauge_tracks) {
            pictures_written += track.written();
        }
        progress.show(frame, frames, pictures_written);
    }
    // The session has stopped but must stay alive: the report below still reads its gauges, key
    // events, named changes and clicks.
    session.stop();
    progress.end();

    json data = layout_json(session);
    data["panel"] = options.panel.empty() ? "built-in panel.cfg" : options.panel;
    data["scenario"] = options.scenario.empty() ? "built-in scenario.json" : options.scenario;
    data["rate"] = flight.rate;
    data["duration"] = flight.duration;
    data["frames"] = session.frames_driven();
    data["every"] = every;
    data["samples"] = samples;
    data["inputs"] = inputs_json(flight);
    data["timeline"] = timeline_json(flight, session, unheard_writes);
    data["key_events"] = key_events_json(session);
    data["named_changes"] = named_changes_json(session);
    data["named_variables"] = named_variables_json();
    data["sound"] = sound_json();
    // Indented for reading; report_page puts the same data into the page without line breaks.
    write_text_file(folder.path() / "report.json", data.dump(1, ' ', false, json::error_handler_t::replace));
    write_text_file(folder.path() / "index.html", report_page(data));
    // Called only after both files are written, since it ends the building stage and replaces the
    // final folder.
    folder.complete();

    // Made from options.out because folder.path() names the temporary place, which is gone after
    // complete().
    fs::path index = fs::path(options.out) / "index.html";
    std::cout << "report: " << index.generic_string() << " (" << session.frames_driven() << " frames at "
              << flight.rate << " per second, " << samples.size() << " sampled, " << pictures_written
              << " pictures)\n";
    return 0;
}

}  // namespace bench
