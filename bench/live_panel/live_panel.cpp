// The live panel: its session started and ended, the log of the calls the
// gauges were sent, and the operations by hand.
#include "live_panel.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "call_trace.h"
#include "panel_host.h"
#include "session_json.h"

#include <algorithm>
#include <cmath>

namespace bench {

using json = nlohmann::json;

namespace {

// The product is 224 entries; note_call drops the oldest one past that, so the log stays bounded
// however long the panel runs.
constexpr size_t calls_kept = 14 * 2 * 8;  // about eight cycles of the full panel
// Sound calls are also kept in a list of their own, so that the many calls without sound do not
// push them out of the log.
constexpr size_t sound_calls_kept = 200;
constexpr int most_cycles_at_once = 100000;

standin::panel_host& host()
{
    return standin::panel_host::get();
}

// The ledger's counters run on and are not reset between calls, so what one call did is the
// difference of two readings: play_calls at 7 before and 9 after means 2 plays.
gauge_sound_ledger_record ledger_difference(const gauge_sound_ledger_record& now, const gauge_sound_ledger_record& before)
{
    return {now.attach_count - before.attach_count, now.detach_count - before.detach_count,
            now.play_calls - before.play_calls, now.stop_calls - before.stop_calls,
            now.terminate_calls - before.terminate_calls};
}

bool any_calls(const gauge_sound_ledger_record& calls)
{
    return calls.attach_count != 0 || calls.detach_count != 0 || calls.play_calls != 0 || calls.stop_calls != 0 ||
           calls.terminate_calls != 0;
}

}  // namespace

// The sound switch is held by reference and must outlive the panel. The modules' copies go under
// its folder.
live_panel::live_panel(panel_layout layout, std::filesystem::path gauges_folder, sound_library_switch& sound,
                       picture_drawing drawing, session_options options)
    : layout_(std::move(layout)), session_options_(std::move(options)), gauges_folder_(std::move(gauges_folder)),
      sound_(sound), pictures_(drawing), modules_(sound.folder() / "modules")
{
    // The page's trace panel reads every call from the first install on.
    standin::call_trace::clear();
    standin::call_trace::start();
    start_session();
}

// The session is ended here rather than left to the members' destruction, so that the calls made
// while the gauges are killed still reach the trace, which stops afterwards.
live_panel::~live_panel()
{
    // A destructor must not let an exception out: that would end the program.
    try {
        end_session();
    } catch (...) {
        // Ending after an earlier error: that error is the one reported.
    }
    standin::call_trace::stop();
}

void live_panel::end_session()
{
    // Killed while the log of calls still has its session, then unloaded.
    if (session_) {
        // stop() needs session_ still set, because note_call reads the frame number through it.
        // reset() empties the pointer before it destroys the session, so a gauge killed only then
        // would report to a null session.
        session_->stop();
        session_.reset();
    }
}

// Builds a new session from layout_, variables_ and scenario_, so callers put the values they want
// held into variables_ first. The serial and readers_ carry on across the restart; the logs, the
// recording and the scenario's positions begin again.
void live_panel::start_session()
{
    // The old panel goes first: its gauges killed in panel order and its
    // modules unloaded, so that the new one loads them afresh, as a new run would.
    end_session();
    // Who reads what is kept: the same modules read the same tokens after a
    // restart, and the page keeps its sliders.
    calls_.clear();
    // A new time line: the old panel's sound calls do not run on into it.
    sound_calls_.clear();
    {
        // A copy is changed, so session_options_ stays as the caller gave it and each restart sets
        // the hook anew.
        session_options options = session_options_;
        options.module_source = [this](const std::filesystem::path& file) { return modules_.copy_to_load(file); };
        session_ = std::make_unique<panel_session>(layout_, gauges_folder_, options);
    }
    // Both baselines are taken after the modules are loaded: sound calls and lookups made while
    // loading are not charged to the first service call.
    ledger_seen_ = standin::panel_host::sound_ledger();
    host().clear_looked_up_tokens();
    // Both hooks are in place before start(), so that the service calls it makes are logged too.
    session_->after_service = [this](const session_gauge& gauge, int32_t service_id) { note_call(gauge, service_id); };
    answers_.begin(scenario_ ? scenario_->tokens() : std::set<int32_t>{}, *session_);
    // What the host's responses write counts as set at that frame: the
    // page shows it and a recording holds it, so that run replays it as is.
    session_->before_update = [this] {
        // The step handed over is the length of one frame: at a rate of 18 it is about 0.056. The
        // rate is read at each update, so a change of rate counts from the next one.
        answers_.answer(*session_, 1.0 / rate_, [this](int32_t token, double value) {
            variables_[token] = value;
            auto& track = recorded_values_[token];
            // A track holds at most one value for a frame, the last one written: 1 and then 2 at
            // frame 5 leave {5, 2}, and a write at frame 7 adds a second entry.
            if (!track.empty() && track.back().first == session_->frames_driven()) {
                track.back().second = value;
            } else {
                track.push_back({session_->frames_driven(), value});
            }
        });
    };
    // Set before start(), so that the gauges find these values from their first frame.
    session_->set_variables(variables_);
    session_->start();
    // The recording is emptied only after start(); what the hook above wrote to variables_ by then
    // is taken in below as a value of frame 0.
    recorded_values_.clear();
    recorded_writes_.clear();
    recorded_clicks_.clear();
    not_recordable_.clear();
    for (const auto& [token, value] : variables_) {
        recorded_values_[token].push_back({0, value});
    }
    next_write_ = 0;
    next_click_ = 0;
    scenario_only_ = true;
    draw_wanted_ = false;
    // The pictures are kept by gauge index, so their number has to match the new session before
    // changed() compares them.
    pictures_.reset(session_->gauges().size());
    changed();
}

// Runs after each service call and charges to it what has gathered since the previous one. Both
// the lookup list and the ledger reading must be moved on here, or the next gauge would be
// credited with this gauge's work.
void live_panel::note_call(const session_gauge& gauge, int32_t service_id)
{
    live_call call{.frame = session_->frames_driven(), .gauge = gauge.name, .service = service_id};
    call.lookups = host().looked_up_tokens();
    host().clear_looked_up_tokens();
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    call.sound = ledger_difference(ledger, ledger_seen_);
    ledger_seen_ = ledger;
    for (int32_t token : call.lookups) {
        // A set, so a gauge that looks a token up in every frame is still listed once.
        readers_[token].insert(gauge.name);
    }
    if (any_calls(call.sound)) {
        // Copied here because the entry is moved into calls_ below; the order of the two pushes
        // matters.
        sound_calls_.push_back(call);
        if (sound_calls_.size() > sound_calls_kept) {
            sound_calls_.pop_front();
        }
    }
    calls_.push_back(std::move(call));
    if (calls_.size() > calls_kept) {
        calls_.pop_front();
    }
}

void live_panel::changed()
{
    // The pictures are given the coming serial: with serial_ at 41, those that changed are marked
    // 42, and then serial_ becomes 42. If the update throws, the serial stays where it was.
    pictures_.update(*session_, serial_ + 1);
    ++serial_;
}

// Each reason is listed once, however often the operation is repeated.
void live_panel::hand_made(const std::string& what)
{
    scenario_only_ = false;
    if (std::find(not_recordable_.begin(), not_recordable_.end(), what) == not_recordable_.end()) {
        not_recordable_.push_back(what);
    }
}

session_gauge& live_panel::find_gauge(const std::string& name, const std::string& where)
{
    return session_->gauge(name, where);
}

// Searches by exact name in panel order, the same order that the pictures are indexed in.
size_t live_panel::gauge_index(const std::string& name, const std::string& where) const
{
    const auto& gauges = session_->gauges();
    for (size_t g = 0; g < gauges.size(); ++g) {
        if (gauges[g].name == name) {
            return g;
        }
    }
    // The session's own message, naming the gauges there are.
    session_->gauge(name, where);
    return 0;
}

// Points are in the gauge's native pixels, not in its size on the panel. A gauge 200 wide takes x
// from 0 to 199, so 200 is refused.
void live_panel::check_pixel(const session_gauge& gauge, int32_t x, int32_t y, const std::string& where) const
{
    if (x < 0 || y < 0 || x >= gauge.native_width || y >= gauge.native_height) {
        throw bench_error(where + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside " + gauge.name +
                          ": expected x from 0 to " + std::to_string(gauge.native_width - 1) + " and y from 0 to " +
                          std::to_string(gauge.native_height - 1));
    }
}

void live_panel::set(const std::map<int32_t, double>& values, const std::map<std::string, uint32_t>& named)
{
    // All names are checked before the first value is stored, so one unknown name refuses the
    // whole request and leaves nothing half set.
    for (const auto& [name, value] : named) {
        if (!host().read_named(name)) {
            std::string registered;
            for (const standin::named_variable& variable : host().named_variables()) {
                registered += (registered.empty() ? "" : ", ") + variable.name;
            }
            throw bench_error("/named/" + name + ": no gauge has registered a named variable '" + name +
                              "' (registered now: " + (registered.empty() ? "none" : registered) + ")");
        }
    }
    int frame = session_->frames_driven();
    for (const auto& [token, value] : values) {
        variables_[token] = value;
        auto& track = recorded_values_[token];
        if (!track.empty() && track.back().first == frame) {
            track.back().second = value;
        } else {
            track.push_back({frame, value});
        }
    }
    session_->set_variables(values);
    for (const auto& [name, value] : named) {
        session_->write_named(name, value, "by hand");
        // Named writes are all kept, even several to one name in the same frame, whereas a host
        // variable keeps only its last value for a frame.
        recorded_writes_.push_back({frame, name, value});
    }
    // An empty request does not count as work by hand. A draw between updates is wanted only while
    // playing. hand_made is not called, because the recording can hold these changes.
    if (!values.empty() || !named.empty()) {
        scenario_only_ = false;
        draw_wanted_ = playing_;
    }
    changed();
}

void live_panel::cycle(int count)
{
    if (count < 1 || count > most_cycles_at_once) {
        throw bench_error("/count: expected a number of update-and-draw cycles from 1 to " +
                          std::to_string(most_cycles_at_once) + ", got " + std::to_string(count));
    }
    if (scenario_) {
        hand_made("cycles driven by hand while a scenario was loaded");
    }
    auto held_since = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // Frames count from 0 and the next one carries the number already driven: after 5 frames
        // this cycle runs as frame 5.
        session_->set_frame(session_->frames_driven());
        session_->cycle();
        // No pause after the last cycle, since the changed() below brings the state up to date and
        // the work is over.
        if (i + 1 < count) {
            pause_when_held_long(held_since);
        }
    }
    changed();
}

void live_panel::pause_when_held_long(std::chrono::steady_clock::time_point& held_since)
{
    // The pictures are refreshed before the pause point so that whoever is let in sees the current
    // frame. The clock restarts after it returns, so time spent waiting there does not count as
    // time held. If it throws, the loop ends between two cycles.
    if (pause_point_ && std::chrono::steady_clock::now() - held_since >= pause_every_) {
        changed();
        pause_point_();
        held_since = std::chrono::steady_clock::now();
    }
}

void live_panel::service(const std::string& gauge, int32_t service_id)
{
    // The targets are settled before anything is sent, so an unknown name throws with the panel
    // untouched.
    std::vector<session_gauge*> targets;
    if (gauge.empty()) {
        for (session_gauge& each : session_->gauges()) {
            targets.push_back(&each);
        }
    } else {
        targets.push_back(&find_gauge(gauge, "/gauge"));
    }
    session_->set_frame(session_->frames_driven());
    for (session_gauge* target : targets) {
        session_->service(*target, service_id);
    }
    hand_made("service ids sent by hand");
    changed();
}

void live_panel::recreate(const std::string& gauge)
{
    // Looked up first: an unknown name throws before the frame is set or a gauge killed.
    session_gauge& target = find_gauge(gauge, "/gauge");
    session_->set_frame(session_->frames_driven());
    session_->recreate(target);
    hand_made("gauges killed and re-created by hand");
    changed();
}

// Only asks the gauge what lies under the point; nothing is recorded and the serial does not move.
json live_panel::hover(const std::string& gauge, int32_t x, int32_t y) const
{
    const session_gauge& target = session_->gauge(gauge, "/gauge");
    check_pixel(target, x, y, "/x, /y");
    standin::mouse_hit hit = target.instance->hit_test(x, y);
    json area = nullptr;
    if (hit.area != nullptr) {
        const PIXBOX& box = hit.area->box;
        // Areas are numbered from 1 for the page, so index 0 is shown as 1. With no area under the
        // point the value is null.
        area = {{"number", hit.area_index + 1}, {"box", {box.x, box.y, box.width, box.height}}};
    }
    return {{"gauge", target.name},
            {"x", x},
            {"y", y},
            {"area", area},
            {"cursor", hit.cursor},
            {"cursor_name", cursor_name(hit.cursor)},
            {"tooltip", hit.tooltip.empty() ? json(nullptr) : json(hit.tooltip)}};
}

json live_panel::click(const std::string& gauge, int32_t x, int32_t y)
{
    session_gauge& target = find_gauge(gauge, "/gauge");
    check_pixel(target, x, y, "/x, /y");
    session_->set_frame(session_->frames_driven());
    click_entry entry = session_->click(target, x, y);
    // Recorded only once the click has gone through, so one that throws leaves no entry. Clicks
    // can be replayed, hence no hand_made here.
    recorded_clicks_.push_back({session_->frames_driven(), target.name, x, y});
    scenario_only_ = false;
    draw_wanted_ = playing_;
    changed();
    return click_json(entry);
}

void live_panel::set_sound(const std::string& presence)
{
    // "appearing" is accepted as another word for making the library present; the switch itself
    // knows just two states.
    if (presence != "absent" && presence != "present" && presence != "appearing") {
        throw bench_error("/presence: expected \"absent\", \"present\" or \"appearing\", got \"" + presence + "\"");
    }
    if (presence != "absent" && !sound_.available()) {
        throw bench_error("/presence: no sound library stand-in was found beside the program to make present");
    }
    sound_.set_present(presence != "absent");
    hand_made("the sound library's presence changed by hand");
    changed();
}

void live_panel::restart(std::optional<std::string> sound_presence)
{
    // The presence is checked in full before the old session is ended, so a refused restart leaves
    // the panel running. Without a value the library stays as it is.
    if (sound_presence) {
        if (*sound_presence != "absent" && *sound_presence != "present") {
            throw bench_error("/sound: expected \"absent\" or \"present\", got \"" + *sound_presence + "\"");
        }
        if (*sound_presence == "present" && !sound_.available()) {
            throw bench_error("/sound: no sound library stand-in was found beside the program to make present");
        }
    }
    playing_ = false;
    // Gauges killed and modules unloaded before the library's presence
    // changes, so that the new panel finds it (or not) from its start.
    end_session();
    if (sound_presence) {
        sound_.set_present(*sound_presence == "present");
    }
    // A restart records from a clean panel: a loaded scenario goes with the old one.
    scenario_.reset();
    scenario_label_.clear();
    variables_.clear();
    // The session has already been ended above, so the end_session() inside finds none and does
    // nothing.
    start_session();
}

void live_panel::start_with(const std::map<int32_t, double>& values)
{
    // The names are taken from the running modules, so this has to come before start_session()
    // unloads them.
    std::set<std::string> gauge_names;
    for (const session_gauge& gauge : session_->gauges()) {
        gauge_names.insert(gauge.instance->module().gauge_name());
    }
    std::map<int32_t, double> read;
    for (const auto& [token, value] : values) {
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
        // A value is kept only if the catalogue knows its token and lists at least one gauge of
        // this panel among its readers; the others are dropped without an error.
        if (known != nullptr && std::any_of(known->read_by.begin(), known->read_by.end(), [&](const auto& reader) {
                return gauge_names.contains(reader.gauge);
            })) {
            read[token] = value;
        }
    }
    playing_ = false;
    // Replaces the held values rather than adding to them: a variable set earlier and not named
    // here is no longer held.
    variables_ = read;
    start_session();
}

}  // namespace bench
