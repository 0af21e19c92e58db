/*
 * Flies a scenario over a panel and leaves a report folder behind. run_command reads the inputs,
 * takes the output folder and opens the session, then fly plays the frames and hands the sampled
 * ones to report_pictures and report_stream as they come. Afterwards the layout JSON is filled up
 * with pictures, events and settings, report.json is written around the samples, and the page and
 * its scripts are put beside it. The rule for which frames are sampled stands in both fly and
 * check_picture_budget, and the two must agree. Failures leave as exceptions, before
 * folder.complete is reached.
 */
#include "run_command.h"

#include "bench_error.h"
#include "bench_web_files.h"
#include "host_catalogue.h"
#include "input_checks.h"
#include "input_limits.h"
#include "panel_host.h"
#include "panel_picture.h"
#include "panel_session.h"
#include "picture_files.h"
#include "picture_sheets.h"
#include "picture_writer.h"
#include "program_paths.h"
#include "report_folder.h"
#include "scenario_player.h"
#include "report_json.h"
#include "report_stream.h"
#include "run_trace.h"
#include "responses_json.h"
#include "scenario.h"
#include "session_json.h"
#include "text_file.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>

#if defined(_WIN32)
#include <io.h>
// The Windows runtime has these two under names with an underscore; the aliases let progress_line
// use one spelling on each platform.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace bench {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One line rewritten in place on a terminal; in a log, a line at every tenth.
class progress_line {
public:
    // Tests stderr, where the progress goes, so sending stdout to a file does not change how the
    // line is shown.
    explicit progress_line(bool quiet) : quiet_(quiet), terminal_(isatty(fileno(stderr)) != 0) {}
    void show(int frame, int frames, int pictures)
    {
        // Counts the frame just done, so the last one gives 100; `frames` must be above 0.
        int percent = (frame + 1) * 100 / frames;
        // In a log, a call prints only when it enters a new tenth or is the last frame: after 41%,
        // 45% is dropped (both tenth 4) and 50% is shown. On a terminal each call rewrites the
        // line.
        if (quiet_ || (!terminal_ && percent / 10 == last_tenth_ && frame + 1 != frames)) {
            return;
        }
        last_tenth_ = percent / 10;
        std::fprintf(stderr, "%sflying the scenario: frame %d of %d (%d%%), %d pictures written%s", terminal_ ? "\r" : "",
                     frame + 1, frames, percent, pictures, terminal_ ? "" : "\n");
        std::fflush(stderr);
    }
    void end()
    {
        // The rewritten line has no line end of its own, so later output would start in the middle
        // of it.
        if (!quiet_ && terminal_) {
            std::fprintf(stderr, "\n");
        }
    }

private:
    bool quiet_;
    bool terminal_;
    // No percentage gives this tenth, so the first call prints.
    int last_tenth_ = -1;
};

// Every sampled frame may write a picture per gauge: the most a run can
// write is known before it starts.
void check_picture_budget(int frames, int every, size_t gauges, int64_t budget)
{
    // Rounds up frames / every, then adds one if the last frame is not on the grid. With 100
    // frames and every 10, that is 10 samples (0 to 90) and 1 for frame 99, so 11; with every 9,
    // frame 99 is on the grid and the count stays 12.
    int64_t samples = (static_cast<int64_t>(frames) + every - 1) / every + ((frames - 1) % every != 0 ? 1 : 0);
    int64_t most = samples * static_cast<int64_t>(gauges);
    if (most > budget) {
        throw bench_error("the run would write up to " + std::to_string(most) + " gauge pictures (" +
                          std::to_string(samples) + " sampled frames x " + std::to_string(gauges) +
                          " gauges), more than the budget of " + std::to_string(budget) +
                          ": sample fewer frames (--every N) or raise the budget with --max-pictures");
    }
}

// What a run needs once the options are resolved: defaults are filled in, and `every` is at least
// 1, which the divisions by it rely on.
struct run_inputs {
    panel_layout layout;
    scenario flight;
    int every = 1;
    fs::path gauges_folder;
    std::optional<responses> rules;  // how the host answers; none: it answers nothing
};

// Only reads and checks, and writes nothing, so a bad option ends the run before the output folder
// is touched.
run_inputs read_run_inputs(const run_options& options)
{
    run_inputs inputs;
    inputs.layout = options.panel.empty()
                        ? default_panel_layout()
                        : read_panel_layout_file(options.panel, {.allow_module_paths = options.allow_module_paths});
    inputs.flight = options.scenario.empty() ? default_scenario() : read_scenario_file(options.scenario);
    if (options.every && *options.every < 1) {
        throw bench_error("--every " + std::to_string(*options.every) + ": expected a whole number of frames, 1 or more");
    }
    // Half a second of frames by default: a rate of 18 gives 9. A very low rate would round to 0,
    // hence the floor of 1.
    inputs.every = options.every ? *options.every : std::max(1, static_cast<int>(std::lround(inputs.flight.rate / 2)));
    inputs.gauges_folder = options.gauges_folder.empty() ? default_gauges_folder() : fs::path(options.gauges_folder);
    // The command line's choice outranks the one named in the scenario.
    inputs.rules = responses_named(options.responses.empty() ? inputs.flight.responses : options.responses);
    // The two limits share one range and one message; a limit that was not given is passed over
    // here and gets its default in run_command.
    for (const auto& [option, value] : {std::pair{"--max-pictures", options.max_pictures},
                                        std::pair{"--max-megabytes", options.max_megabytes}}) {
        if (value && (*value < 1 || *value > 1'000'000'000)) {
            throw bench_error(std::string(option) + " " + std::to_string(*value) +
                              ": expected a whole number from 1 to 1000000000");
        }
    }
    return inputs;
}

// The gauges' pictures over the run, each gauge's kept as gauge_sheets.
class report_pictures {
public:
    report_pictures(const panel_session& session, report_folder& folder, bool lossless)
        : folder_(folder)
    {
        fs::create_directories(folder.path() / "frames");
        sheet_options options;
        options.parts = !lossless;
        const picture_file_parts parts = picture_file_parts_of(session);
        // One gauge_sheets for each gauge, in session order; add and finish rely on that index.
        // Each keeps a reference to writer_, so a report_pictures must stay where it was built.
        for (const std::string& part : parts.gauges) {
            gauges_.emplace_back(writer_, folder.path(), part, options);
        }
        window_parts_ = parts.windows;
    }

    // "backgrounds/WindowNN.png" for each window whose background was written.
    void name_backgrounds(json& layout) const
    {
        // Has an effect only after write_window_stills, which fills backgrounds_, and needs a
        // layout whose "windows" are already there.
        for (size_t w : backgrounds_) {
            layout["windows"][w]["background"] = "backgrounds/" + window_parts_[w] + ".png";
        }
    }

    // The index of each gauge's picture among its distinct ones.
    json add(const std::vector<render::picture>& pictures)
    {
        json indices = json::array();
        for (size_t g = 0; g < pictures.size(); ++g) {
            // pictures[g] must be gauge g's picture, as fly draws them. The index may be an old
            // one when the same picture has come back.
            indices.push_back(gauges_[g].add(pictures[g]));
        }
        // Passed on at each sample, so the folder's budget follows the run as it goes rather than
        // only at its end.
        count_written();
        return indices;
    }

    int distinct() const
    {
        int count = 0;
        for (const gauge_sheets& gauge : gauges_) {
            count += static_cast<int>(gauge.entries().size());
        }
        return count;
    }

    // The panel's windows at the last frame, each gauge scaled to its place.
    void write_window_stills(const panel_session& session, const std::vector<render::picture>& pictures)
    {
        const auto& windows = session.layout().windows;
        for (size_t w = 0; w < windows.size(); ++w) {
            writer_.write(compose_session_window(session, pictures, w),
                          folder_.path() / (window_parts_[w] + ".png"));
            // The page lays the gauges over the window's own background, when it has one.
            if (std::optional<render::picture> background = session_window_background(session, w)) {
                // Made only when some window has a background; calling it again for the next
                // window does no harm.
                fs::create_directories(folder_.path() / "backgrounds");
                writer_.write(*background, folder_.path() / "backgrounds" / (window_parts_[w] + ".png"));
                backgrounds_.insert(w);
            }
        }
    }

    // Writes what is left; adds each gauge's sheets and entries to the layout.
    void finish(json& layout)
    {
        // The order matters: each gauge first queues its last, unfilled sheet, then the writer is
        // finished, and only then are the remaining bytes counted.
        for (gauge_sheets& gauge : gauges_) {
            gauge.finish();
        }
        writer_.finish();
        count_written();
        for (size_t g = 0; g < gauges_.size(); ++g) {
            json entries = json::array();
            for (const sheet_entry& entry : gauges_[g].entries()) {
                // A bare array keeps the JSON small, so the order of the seven numbers is the
                // format: sheet, top, x, y, width, height, key, with key -1 for a picture stored
                // whole.
                entries.push_back({entry.sheet, entry.top, entry.x, entry.y, entry.width, entry.height, entry.key});
            }
            layout["gauges"][g]["sheets"] = gauges_[g].sheets();
            layout["gauges"][g]["pictures"] = entries;
        }
    }

private:
    // The report folder's disk budget learns of the bytes the writer wrote.
    void count_written()
    {
        const uint64_t bytes = writer_.bytes_written();
        // The writer reports a running total and the folder is given only the growth: totals of
        // 5000 and then 8000 pass on 5000 and then 3000.
        folder_.count_bytes(static_cast<int64_t>(bytes - counted_));
        counted_ = bytes;
    }

    report_folder& folder_;
    uint64_t counted_ = 0;
    // Declared before gauges_, so it is built before them and destroyed after them; they hold
    // references to it.
    picture_writer writer_;
    std::vector<gauge_sheets> gauges_;
    std::vector<std::string> window_parts_;  // the stills' file names, by window
    std::set<size_t> backgrounds_;           // the windows whose background was written
};

json variables_json(const std::map<int32_t, double>& values)
{
    json variables = json::object();
    for (const auto& [token, value] : values) {
        // JSON object keys are strings, so the token is written as decimal text.
        variables[std::to_string(token)] = value_json(value);
    }
    return variables;
}

// What fly learns that the session does not hand to timeline_json by itself. run_command takes a
// null key_events as the sign to build the list from the session.
struct flown_run {
    json unheard_writes = json::array();  // and the responses' answers: more entries of the time line
    json key_events;  // with the answers each got; null: no responses
};

// Every frame of the scenario, a sample of values and pictures at every
// `every`th and at the last.
flown_run fly(const run_inputs& inputs, panel_session& session, report_pictures& pictures, report_stream& samples,
              const run_options& options, run_trace_file* trace)
{
    const scenario& flight = inputs.flight;
    const int frames = flight.frame_count();
    progress_line progress(options.quiet);
    size_t next_write = 0;
    size_t next_click = 0;
    std::vector<scenario_named_write> unheard;
    flown_run run;
    std::optional<responder> answers;
    if (inputs.rules) {
        // The second argument is the length of a frame in seconds: at 20 frames per second, 0.05.
        answers.emplace(*inputs.rules, 1.0 / flight.rate);
        // The scenario sets these tokens itself, so the responder is told to keep off them.
        answers->leave_alone(flight.tokens());
        // Set before start, so it is in place from the first update on. It refers to locals of
        // this function and must be taken out again before the return.
        session.before_update = [&] { answers->answer(session); };
    }
    session.start();
    for (int frame = 0; frame < frames; ++frame) {
        // Emptied at each frame, so a write is reported once, under the frame it was played at.
        unheard.clear();
        std::map<int32_t, double> values = play_scenario_frame(flight, session, next_write, next_click, &unheard);
        if (trace != nullptr) {
            trace->check();
        }
        for (const scenario_named_write& write : unheard) {
            run.unheard_writes.push_back({{"frame", frame},
                                          {"time", time_json(flight, frame)},
                                          {"kind", "named variable"},
                                          {"text", "scenario wrote " + write.name + " = " + std::to_string(write.value) +
                                                       ", but no gauge has registered that name"}});
        }
        if (frame == 0) {
            // The variable lists show in the lookups of the first update.
            input_problems problems;
            check_placements(session, problems);
            check_scenario(flight, session, problems);
            // The built-in scenario on another panel sets values for gauges it lacks: that is no fault of the panel.
            problems.settle(options.allow_unknown || (options.scenario.empty() && !options.panel.empty()));
        }
        // With 100 frames and every 10, this lets 0, 10, ... 90 and 99 through. The last frame is
        // always sampled, since the stills below are made from it.
        if (frame % inputs.every != 0 && frame != frames - 1) {
            continue;
        }
        // Drawn only for sampled frames; on the others the session is updated but no picture is
        // asked for here.
        std::vector<render::picture> drawn;
        for (const session_gauge& gauge : session.gauges()) {
            drawn.push_back(session.draw_picture(gauge));
        }
        if (frame == frames - 1) {
            pictures.write_window_stills(session, drawn);
        }
        // Values and pictures are taken before the next frame is played, so they show the same
        // moment.
        samples.add({{"frame", frame},
                     {"time", time_json(flight, frame)},
                     {"gauges", pictures.add(drawn)},
                     {"values", sample_values(session)},
                     {"variables", variables_json(values)}},
                    values, session);
        progress.show(frame, frames, pictures.distinct());
    }
    session.stop();
    // The hook refers to `answers`, which ends with this function, while the session lives on in
    // run_command.
    session.before_update = nullptr;
    progress.end();
    if (answers) {
        run.key_events = key_events_json(session);
        add_answers(run.key_events, *answers);
        for (json& entry : answers_timeline(*answers, flight.rate)) {
            // Joined to the unheard writes because timeline_json takes its ready-made entries from
            // that one array and sorts them by frame.
            run.unheard_writes.push_back(std::move(entry));
        }
    }
    return run;
}

}  // namespace

int run_command(const run_options& options)
{
    run_inputs inputs = read_run_inputs(options);
    // A reference, not a copy: the clicks filtered out of inputs.flight further down are gone from
    // `flight` as well.
    const scenario& flight = inputs.flight;
    // The output place is checked and locked before anything is flown.
    report_folder folder(options.out, options.force);
    // Set before the first picture is written, so the bytes are held against it from the start.
    folder.set_disk_budget(options.max_megabytes.value_or(limits::default_max_megabytes));
    panel_session session(inputs.layout, inputs.gauges_folder, {.strict = options.strict, .skip = options.skip});
    for (const std::string& note : session.notes()) {
        std::cerr << "gauge-bench: note: " << with_paths_shown(note) << "\n";
    }
    if (options.scenario.empty() && !options.panel.empty()) {
        // The built-in scenario is written for the built-in panel: its clicks
        // on gauges another panel lacks are left out, with a note, not refused.
        std::vector<scenario_click> kept;
        std::map<std::string, int> left_out;
        for (const scenario_click& click : inputs.flight.clicks) {
            bool present = std::any_of(session.gauges().begin(), session.gauges().end(),
                                       [&](const session_gauge& gauge) { return gauge.name == click.gauge; });
            if (present) {
                kept.push_back(click);
            } else {
                ++left_out[click.gauge];
            }
        }
        for (const auto& [gauge, count] : left_out) {
            std::cerr << "gauge-bench: note: built-in scenario.json: " << count << (count == 1 ? " click" : " clicks")
                      << " on " << gauge << " left out: the panel has no such gauge\n";
        }
        // Must come before check_scenario_clicks, which would otherwise still see the clicks on
        // gauges this panel lacks. With a scenario of the user's own nothing is left out.
        inputs.flight.clicks = std::move(kept);
    }
    // The clicks and the picture budget are both checked before report_pictures makes its first
    // folder.
    check_scenario_clicks(flight, session);
    check_picture_budget(flight.frame_count(), inputs.every, session.gauges().size(),
                         options.max_pictures.value_or(limits::default_max_pictures));

    report_pictures pictures(session, folder, options.lossless);
    std::optional<run_trace_file> trace;
    if (options.trace) {
        trace.emplace(folder, flight.frame_count(), inputs.every);
    }
    // Written as they come: an hour's run holds no sample in memory.
    report_stream samples(folder.path(), flight);
    flown_run run = fly(inputs, session, pictures, samples, options, trace ? &*trace : nullptr);

    // Must be built before pictures.finish and name_backgrounds, which write into its "gauges" and
    // "windows" by index.
    json data = layout_json(session);
    // The key is left out when there are none, since report_page takes its mere presence as the
    // reason to add the window picker.
    if (!session.placeholders().empty()) {
        data["placeholders"] = placeholders_json(session);
    }
    pictures.finish(data);
    pictures.name_backgrounds(data);
    data["pictures"] = options.lossless ? "whole" : "parts";
    data["panel"] = options.panel.empty() ? "built-in panel.cfg" : options.panel;
    data["scenario"] = options.scenario.empty() ? "built-in scenario.json" : options.scenario;
    data["rate"] = flight.rate;
    data["duration"] = flight.duration;
    data["frames"] = session.frames_driven();
    data["every"] = inputs.every;
    data["inputs"] = inputs_json(flight);
    data["timeline"] = timeline_json(flight, session, run.unheard_writes);
    // With responses, the list from fly is used, because it also holds the answers; without them
    // it is null.
    data["key_events"] = run.key_events.is_null() ? key_events_json(session) : run.key_events;
    if (inputs.rules) {
        data["responses"] = inputs.rules->label;
    }
    data["named_changes"] = named_changes_json(session);
    data["named_variables"] = named_variables_json();
    data["sound"] = sound_json();
    if (trace) {
        trace->finish();
        data["trace"] = trace->report_json();
        data["tables"] = report_tables_json(session);
    }
    // Works on a copy, so the `data` that goes into index.html below carries no samples; the page
    // gets them from report_samples.js.
    samples.finish(data);
    write_text_file(folder.path() / "index.html", trace ? with_report_xray(report_page(data)) : report_page(data));
    // The page's script and its charting library go with it, so that it opens without internet.
    fs::create_directories(folder.path() / "uplot");
    // The name inside the program, then the path in the report folder.
    const std::pair<const char*, const char*> page_files[] = {{"report/report.js", "report.js"},
                                                               {"uplot/uPlot.iife.min.js", "uplot/uPlot.iife.min.js"},
                                                               {"uplot/uPlot.min.css", "uplot/uPlot.min.css"},
                                                               {"uplot/LICENSE", "uplot/LICENSE"}};
    for (const auto& [name, written_as] : page_files) {
        const embedded_file* file = bench_web_files.find(name);
        if (file == nullptr) {
            throw bench_error(std::string("the program lacks its copy of ") + name);
        }
        write_text_file(folder.path() / written_as, file->bytes);
    }
    if (trace) {
        write_report_xray_files(folder.path());
    }
    // Comes last, after the page's files are in place; an exception above leaves without getting
    // here.
    folder.complete();

    // Built from the path as the user gave it, so the message shows the place in the user's own
    // terms.
    fs::path index = fs::path(options.out) / "index.html";
    std::cout << "report: " << index.generic_string() << " (" << session.frames_driven() << " frames at "
               << flight.rate << " per second, " << samples.count() << " sampled, " << pictures.distinct()
              << " pictures)\n";
    if (!session.placeholders().empty()) {
        std::cout << session.placeholder_summary() << "\n";
    }
    return 0;
}

}  // namespace bench
