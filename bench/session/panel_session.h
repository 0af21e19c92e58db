#pragma once

// A panel flown on the stand-in host: every gauge of a layout loaded,
// created and driven the way the simulator drives its panels, with every key
// event and named-variable change written down as it happens.
//
// How the bench drives a panel (the choices are the bench's own):
// - gauges are installed and initialised in panel order before the first
//   frame, and killed in panel order after the last;
// - a cycle updates every gauge in panel order, then draws every gauge in
//   panel order; whoever drives the session sets variables, writes named
//   variables and clicks before the cycle, so a click shows at that cycle's
//   draw;
// - key events change nothing here: the scenario plays the simulator's part;
// - a module file placed twice is loaded once, its second gauge named "NAME#2".

#include "gauge_instance.h"
#include "gauge_module.h"
#include "gauge_renderer.h"
#include "panel_layout.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct session_gauge {
    std::string name;        // unique within the panel: the gauge name, "#2" added for a repeat
    size_t window = 0;       // index into the layout's windows
    int x = 0, y = 0;        // place in the window
    int width = 0, height = 0;  // size in the window
    int native_width = 0, native_height = 0;  // the root bitmap's size: gauge pixels
    standin::gauge_module* module = nullptr;
    std::string module_file;  // the module's file, as messages name it
    std::string key;          // its panel line's "gaugeNN"; empty: not from a panel file
    std::unique_ptr<standin::gauge_instance> instance;
    std::unique_ptr<render::bitmap_set> bitmaps;
    // Sent kill (12) by hand: not updated or drawn until it is created again
    // (re-created, or sent install), as the host drives no killed gauge.
    bool killed = false;
    panel_gauge placement;   // the layout's line, to make the gauge again in its place
};

// What happened, in the order it happened. Runs of the same key event from
// the same gauge and cause at consecutive frames are kept as one entry.
struct key_event_entry {
    int first_frame = 0;
    int last_frame = 0;
    int count = 0;
    std::string gauge;
    std::string cause;  // "update" or "click on area N"
    uint32_t event = 0;
    uint32_t value = 0;
};

struct named_change_entry {
    int frame = 0;
    std::string name;
    std::optional<uint32_t> before;  // none: not registered before
    std::optional<uint32_t> after;   // none: withdrawn
    std::string by;                  // "scenario", "gauge ZEL2_Collective", ...
};

struct click_entry {
    int frame = 0;
    std::string gauge;
    int32_t x = 0, y = 0;
    standin::click_result result;
};

// A gauge line whose module the bench could not load (or was told to skip):
// drawn as a labelled box at its place, never run.
struct session_placeholder {
    size_t window = 0;
    int x = 0, y = 0, width = 0, height = 0;  // in the window's pixels
    std::string module_name;
    std::string gauge_name;
    std::string key;     // "gauge03", as the line writes it
    std::string reason;  // "not in the gauges folder", "refused: ...", "skipped"
    std::string source;  // "file:line"
};

struct session_options {
    // A gauge whose module cannot be loaded ends the session (today's
    // behaviour, for scripts); without, it becomes a placeholder.
    bool strict = true;
    std::vector<std::string> skip;  // module or gauge names drawn as placeholders, not loaded
    // Where a module file is loaded from: a caller that reloads modules
    // loads copies of its own, so that the file can be rebuilt while its
    // module runs. None: the file itself.
    std::function<std::filesystem::path(const std::filesystem::path& file)> module_source;
};

class panel_session {
public:
    panel_session(const panel_layout& layout, const std::filesystem::path& gauges_folder,
                  const session_options& options = {});
    ~panel_session();
    panel_session(const panel_session&) = delete;
    panel_session& operator=(const panel_session&) = delete;

    const panel_layout& layout() const { return layout_; }
    const std::vector<session_placeholder>& placeholders() const { return placeholders_; }
    std::vector<session_placeholder>& placeholders() { return placeholders_; }
    // Each window's background bitmap, if it has one that could be read.
    const std::vector<std::optional<render::bitmap>>& backgrounds() const { return backgrounds_; }
    // The panel file's lines the bench does not use and the backgrounds it
    // could not read, once each, "file:line: what".
    const std::vector<std::string>& notes() const { return notes_; }
    // "3 gauges drawn as placeholders: ..." in one line; empty when none.
    std::string placeholder_summary() const;
    std::vector<session_gauge>& gauges() { return gauges_; }
    const std::vector<session_gauge>& gauges() const { return gauges_; }
    // Throws bench_error naming the gauges there are.
    session_gauge& gauge(const std::string& name, const std::string& where);

    // Install and initialise every gauge, in panel order.
    void start();
    // Kill every gauge still alive, in panel order.
    void stop();

    void set_variables(const std::map<int32_t, double>& values);
    // A write as another party would make it; false if nobody registered the name.
    bool write_named(const std::string& name, uint32_t value, const std::string& by);
    click_entry click(session_gauge& gauge, int32_t x, int32_t y);
    // One update of every gauge, then one draw of every gauge.
    void cycle();
    // One draw of every gauge in panel order, without an update: the host's
    // draw clock, which runs as often as the display shows pictures.
    void draw();
    // One service id sent to one gauge, as the host sends it; the draw id
    // also runs the element callbacks, as a host's draw does.
    void service(session_gauge& gauge, int32_t service_id);
    // The gauge killed, and a new one made from its loaded module, installed
    // and initialised.
    void recreate(session_gauge& gauge);

    // For the layout editor: a gauge loaded from a new line of window
    // `window` (in the window's units) and, once the session has started,
    // installed and initialised; throws bench_error when its module cannot be
    // loaded. And a gauge killed (once started) and taken out of the panel.
    session_gauge& add_gauge(const panel_gauge& line, size_t window, const std::filesystem::path& gauges_folder);
    void remove_gauge(size_t index);
    // A window's pixels per unit, across and down.
    std::pair<double, double> window_scale(size_t window) const;
    // The module files the panel's gauges were loaded from, as the layout
    // names them (made whole), each once.
    std::vector<std::filesystem::path> module_files() const;
    // One module replaced while the panel runs: `load_from` checked as any
    // module is before loading, and loaded beside the running one to see
    // that it loads and holds the same gauge; then the module's gauges are
    // killed in panel order, the module unloaded and the new one loaded,
    // its gauges made again in their places, installed, initialised and
    // drawn. Named variables the module had registered keep their values.
    // Returns the gauges made again. Throws bench_error when the new file is
    // refused; the module running is then left as it was.
    std::vector<std::string> replace_module(const std::filesystem::path& file, const std::filesystem::path& load_from);

    // Called after every service id sent to a gauge (and after every click),
    // with the id (0 for a click): for a caller that logs what each call did.
    std::function<void(const session_gauge& gauge, int32_t service_id)> after_service;
    // Called at the start of every cycle, before the updates: where the
    // host answers the key events sent since the last one.
    std::function<void()> before_update;

    int frame() const { return frame_; }            // the frame being driven, from 0
    int frames_driven() const { return cycles_; }   // update-and-draw cycles so far
    void set_frame(int frame);

    const std::vector<key_event_entry>& key_events() const { return key_events_; }
    const std::vector<named_change_entry>& named_changes() const { return named_changes_; }
    const std::vector<click_entry>& clicks() const { return clicks_; }

    // The gauge as drawn at the last draw, at its own size.
    render::picture draw_picture(const session_gauge& gauge) const;

private:
    void load_gauge(const panel_gauge& placement, const std::filesystem::path& file, size_t window,
                    std::map<std::string, int>& name_counts, const std::filesystem::path& gauges_folder);
    void notify(const session_gauge& gauge, int32_t service_id);
    void kill(session_gauge& gauge);
    // The gauge's instance and bitmaps from its module, measured and placed.
    void make(session_gauge& gauge);
    void note_key_events(size_t log_start, const std::string& gauge, const std::string& cause);
    void note_named_changes(const std::string& by);

    panel_layout layout_;
    std::vector<session_placeholder> placeholders_;
    std::function<std::filesystem::path(const std::filesystem::path&)> module_source_;
    std::vector<std::optional<render::bitmap>> backgrounds_;
    std::vector<std::string> notes_;
    std::map<std::filesystem::path, std::unique_ptr<standin::gauge_module>> modules_;
    std::map<std::filesystem::path, std::filesystem::path> loaded_from_;  // by module file: the file loaded
    std::vector<session_gauge> gauges_;
    std::vector<key_event_entry> key_events_;
    std::vector<named_change_entry> named_changes_;
    std::vector<click_entry> clicks_;
    std::map<std::string, uint32_t> named_seen_;
    bool started_ = false;
    int frame_ = 0;
    int cycles_ = 0;
};

// The cursor's name as the report and the JSON give it ("hand").
std::string cursor_name(int32_t cursor);

}  // namespace bench
