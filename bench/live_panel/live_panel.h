#pragma once

// The live workbench's panel: one panel_session driven by hand, operation by
// operation, through the same calls as render, click and run. Every
// operation checks what it is given before it changes anything, so that a
// refused one (bench_error) leaves the panel as it was.
//
// Not for two threads at once: whoever serves it holds one lock around
// every call.

#include "live_answers.h"
#include "live_pictures.h"
#include "panel_cfg_text.h"
#include "module_watch.h"
#include "panel_layout.h"
#include "panel_session.h"
#include "scenario.h"
#include "sound_ledger.h"
#include "sound_library_placement.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench {

// Where the modules find the sound library, or do not: a folder of the
// workbench's own that holds a copy of the stand-in or not. A library
// already mapped stays mapped until every module has released it, as on
// Windows; the choice counts for the loads that follow.
class sound_library_switch {
public:
    // `stand_in`: the library copied in when present; empty: none to copy,
    // so the library is absent and stays so.
    explicit sound_library_switch(std::filesystem::path stand_in);
    ~sound_library_switch();
    sound_library_switch(const sound_library_switch&) = delete;
    sound_library_switch& operator=(const sound_library_switch&) = delete;

    void set_present(bool present);
    bool present() const { return present_; }
    bool available() const { return placement_.available(); }
    // The workbench's own folder (the copies of the modules go in its modules/).
    const std::filesystem::path& folder() const { return folder_; }
    bool mapped() const { return standin::sound_library_placement::mapped(); }

private:
    std::filesystem::path folder_;
    standin::sound_library_placement placement_;
    bool present_ = false;
    std::vector<std::filesystem::path> retired_;  // copies renamed away while mapped
};

// What one service id (or a click, id 0) sent to one gauge did.
struct live_call {
    int frame = 0;
    std::string gauge;
    int32_t service = 0;
    std::vector<int32_t> lookups;  // tokens, in call order
    gauge_sound_ledger_record sound{};  // calls into the sound library during it
};

class live_panel {
public:
    live_panel(panel_layout layout, std::filesystem::path gauges_folder, sound_library_switch& sound,
               picture_drawing drawing = picture_drawing::when_shown_changes, session_options options = {});
    ~live_panel();

    // The operations. Each returns nothing: the caller asks for state().
    // Host variables set, then named variables written as another party
    // would; refused whole when a name is registered by no gauge.
    void set(const std::map<int32_t, double>& values, const std::map<std::string, uint32_t>& named);
    void cycle(int count);
    void service(const std::string& gauge, int32_t service_id);  // gauge empty: every gauge, in panel order
    void recreate(const std::string& gauge);
    nlohmann::json hover(const std::string& gauge, int32_t x, int32_t y) const;
    nlohmann::json click(const std::string& gauge, int32_t x, int32_t y);
    void set_sound(const std::string& presence);  // "absent", "present" ("appearing": present from now on)
    void restart(std::optional<std::string> sound_presence);
    // The panel started afresh with these values held from its first frame,
    // those of tokens its gauges read (the catalogue's readers): the first
    // view of the workbench is the default scenario's first frame.
    void start_with(const std::map<int32_t, double>& values);
    void load_scenario(const std::string& text, const std::string& label);
    void unload_scenario();
    void seek(int frame);
    void play(std::optional<double> rate);
    void pause();
    // How the host answers the key events: the rules (none: it answers
    // nothing) and the page's switch.
    void set_responses(std::optional<responses> rules, bool enabled);
    void enable_responses(bool enabled);

    // Long work (a seek far ahead, many cycles) calls `pause_point` between frames once
    // it has run for `every`, with the pictures and serial brought up to
    // date: whoever holds the panel's lock may let others in there, and may
    // throw to stop the work where it stands (at a whole frame).
    void set_pause_point(std::chrono::milliseconds every, std::function<void()> pause_point)
    {
        pause_every_ = every;
        pause_point_ = std::move(pause_point);
    }

    // One frame at the playing rate: the scenario's next frame, or a cycle.
    void tick();
    // The draw clock: while playing, a change by hand (a value, a named
    // write, a click) is drawn at the next draw, one draw of every gauge
    // between two updates, instead of waiting for the next update.
    bool draw_wanted() const { return draw_wanted_; }
    void draw_between_updates();
    bool playing() const { return playing_; }
    double rate() const { return rate_; }

    // The module files rebuilt or removed since the last look: a rebuilt
    // one reloaded in place of the running one, or refused with why (the
    // running one kept); a removed one noted (its module keeps running).
    // True when anything was done or noted.
    bool reload_changed_modules();

    // A counter that grows with every change of state.
    uint64_t serial() const { return serial_; }
    nlohmann::json state() const;
    // What was done by hand since the last restart, as a scenario for run.
    nlohmann::json recording() const;

    // The layout editor (live_panel_layout.cpp). Gauges and placeholders are
    // named by their window's section and their line's key; places are in
    // the window's pixels, written to the panel file in its units. The
    // gauges keep running while they are moved.
    void open_layout_file(const std::filesystem::path& path);  // the panel file serve was given
    nlohmann::json layout_state() const;
    void move_gauge(const std::string& window, const std::string& key, const std::string& to_window, int x, int y,
                    int width, int height);
    void add_gauge(const std::string& window, const std::string& module, int x, int y, std::optional<int> width,
                   std::optional<int> height);
    void remove_gauge(const std::string& window, const std::string& key);
    nlohmann::json save_layout();  // refused (bench_error) without a panel file, or when it changed on disk
    std::string layout_bytes() const;  // the panel file's text with the edits, for "save as"

    size_t gauge_count() const { return session_->gauges().size(); }
    const panel_session& session() const { return *session_; }
    // Index of a gauge by name; throws bench_error naming the gauges there are.
    size_t gauge_index(const std::string& name, const std::string& where) const;
    // The gauge's picture as drawn at its last draw, as a PNG, and the serial
    // at which it last changed.
    const std::string& picture_png(size_t gauge) { return pictures_.png(gauge); }
    uint64_t picture_version(size_t gauge) const { return pictures_.version(gauge); }
    const render::picture& picture(size_t gauge) const { return pictures_.picture(gauge); }

private:
    struct recorded_write {
        int frame = 0;
        std::string name;
        uint32_t value = 0;
    };
    struct recorded_click {
        int frame = 0;
        std::string gauge;
        int32_t x = 0, y = 0;
    };
    struct reload_entry {
        std::string time;     // local time of day, "15:42:07"
        std::string module;   // the module file's name
        std::string outcome;  // "reloaded", "refused", "removed"
        std::string message;  // what the page says
    };

    void start_session();
    void end_session();
    void changed();  // pictures compared, serial moved on
    void pause_when_held_long(std::chrono::steady_clock::time_point& held_since);
    void drive_scenario_frame();
    void note_call(const session_gauge& gauge, int32_t service_id);
    session_gauge& find_gauge(const std::string& name, const std::string& where);
    void check_pixel(const session_gauge& gauge, int32_t x, int32_t y, const std::string& where) const;
    void hand_made(const std::string& what);  // an operation no scenario can hold
    nlohmann::json inputs_json() const;
    nlohmann::json recorded_json() const;

    size_t window_index(const std::string& section, const std::string& where) const;
    nlohmann::json reloads_json() const;
    void note_reload(const std::filesystem::path& file, const std::string& outcome, const std::string& message);

    panel_layout layout_;
    struct layout_file {
        std::filesystem::path path;
        std::string opened;  // the bytes as read, to tell a change on disk
        panel_cfg_text text;
    };
    std::optional<layout_file> layout_file_;
    session_options session_options_;
    std::filesystem::path gauges_folder_;
    sound_library_switch& sound_;
    std::map<int32_t, double> variables_;
    live_pictures pictures_;
    uint64_t serial_ = 0;
    bool playing_ = false;
    double rate_ = 18;
    bool draw_wanted_ = false;  // a change by hand while playing, not drawn yet

    std::optional<scenario> scenario_;
    std::string scenario_label_;
    size_t next_write_ = 0;
    size_t next_click_ = 0;
    bool scenario_only_ = true;  // nothing done by hand since the scenario's frame 0

    // Since the last restart, for recording(): values by token and frame.
    std::map<int32_t, std::vector<std::pair<int, double>>> recorded_values_;
    std::vector<recorded_write> recorded_writes_;
    std::vector<recorded_click> recorded_clicks_;
    std::vector<std::string> not_recordable_;

    std::chrono::milliseconds pause_every_{0};
    std::function<void()> pause_point_;

    std::deque<live_call> calls_;        // the last cycles' calls
    std::deque<live_call> sound_calls_;  // calls that reached the sound library
    gauge_sound_ledger_record ledger_seen_{};
    std::map<int32_t, std::set<std::string>> readers_;  // token: the gauges that looked it up
    live_answers answers_;
    std::deque<reload_entry> reloads_;
    // The copies the modules run from: removed after the session unloaded them.
    module_watch modules_;
    // Last, so that it goes first: killing its gauges still reports to the members above.
    std::unique_ptr<panel_session> session_;
};

}  // namespace bench
