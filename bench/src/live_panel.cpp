/*
 * Holds one running panel session and lets a caller set values, drive cycles, click, seek in a
 * scenario and turn what was done into a new scenario. Starting a session ends the old one, hooks
 * note_call into each service call and empties the recordings. Operations that alter the panel
 * finish with changed(), which draws the pictures and raises the serial number that state()
 * reports. Frames are counted from 0, so the session's count of driven frames is also the number
 * of the next frame, and values, writes and clicks are recorded under it. Actions that a scenario
 * cannot express are listed as not recordable, and scenario_only_ tells seek whether the flight so
 * far can be continued.
 */
#include "live_panel.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "panel_host.h"
#include "scenario_player.h"
#include "session_json.h"

#include <algorithm>
#include <cmath>

namespace bench {

using json = nlohmann::json;

namespace {

// The product is 224 entries; note_call drops the oldest one beyond that.
constexpr size_t calls_kept = 14 * 2 * 8;  // about eight cycles of the full panel
// Calls that touched sound have a log of their own, so that they stay visible after the general
// log has moved past them.
constexpr size_t sound_calls_kept = 200;
// cycle() runs its whole count before it returns, so the count needs an upper bound.
constexpr int most_cycles_at_once = 100000;

standin::panel_host& host()
{
    return standin::panel_host::get();
}

// The ledger holds running totals, so one call's share is the total after it minus the total
// before: play_calls of 7 now and 5 before gives 2. The values are given by position and must keep
// the order of the record's fields.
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

// An id without a case of its own keeps its number in the text, so that an unusual id sent by hand
// can still be told apart in the log.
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

// The session is started in the body, once the layout and the folder it is built from are in
// place.
live_panel::live_panel(panel_layout layout, std::filesystem::path gauges_folder, sound_library_switch& sound,
                       picture_drawing drawing)
    : layout_(std::move(layout)), gauges_folder_(std::move(gauges_folder)), sound_(sound), pictures_(drawing)
{
    start_session();
}

live_panel::~live_panel()
{
    // An exception that left a destructor would end the program.
    try {
        end_session();
    } catch (...) {
        // Ending after an earlier error: that error is the one reported.
    }
}

// Does nothing without a session, so restart can call it first and start_session may call it
// again.
void live_panel::end_session()
{
    // Killed while the log of calls still has its session, then unloaded.
    if (session_) {
        // stop() comes before reset() because reset() empties the pointer before it destroys the
        // session. A service call noted during that destruction would find no session to ask for
        // its frame.
        session_->stop();
        session_.reset();
    }
}

void live_panel::start_session()
{
    // The old panel goes first: its gauges killed in panel order and its
    // modules unloaded, so that the new one loads them afresh, as a new run would.
    end_session();
    // Who reads what is kept: the same modules read the same tokens after a
    // restart, and the page keeps its sliders.
    calls_.clear();
    // Built from the stored layout and folder, so each restart gives the same gauges in the same
    // places.
    session_ = std::make_unique<panel_session>(layout_, gauges_folder_);
    // The sound totals and the looked-up tokens are brought to a fresh start here, so that the
    // first call noted is not charged with what happened before it.
    ledger_seen_ = standin::panel_host::sound_ledger();
    host().clear_looked_up_tokens();
    // Set before start(), so that services run while starting are logged too. The hook captures
    // this, so the panel must stay at its address while the session lives.
    session_->after_service = [this](const session_gauge& gauge, int32_t service_id) { note_call(gauge, service_id); };
    session_->set_variables(variables_);
    session_->start();
    recorded_values_.clear();
    recorded_writes_.clear();
    recorded_clicks_.clear();
    not_recordable_.clear();
    // Values still held in variables_ count as set at frame 0 of the new recording. restart,
    // load_scenario and seek empty the map before they come here and so begin without any.
    for (const auto& [token, value] : variables_) {
        recorded_values_[token].push_back({0, value});
    }
    // Back to the first write and click of a scenario, as its frames begin again too.
    next_write_ = 0;
    next_click_ = 0;
    scenario_only_ = true;
    // Sized to the new session's gauges before changed() draws them.
    pictures_.reset(session_->gauges().size());
    changed();
}

// Runs after each service call and works out what that call did. The looked-up tokens are taken
// and then cleared, and the sound ledger is compared with the totals of the previous call, so each
// entry holds its own share.
void live_panel::note_call(const session_gauge& gauge, int32_t service_id)
{
    live_call call{.frame = session_->frames_driven(), .gauge = gauge.name, .service = service_id};
    call.lookups = host().looked_up_tokens();
    host().clear_looked_up_tokens();
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    call.sound = ledger_difference(ledger, ledger_seen_);
    ledger_seen_ = ledger;
    // Builds the token-to-gauges map that inputs_json lists. A set takes a repeated lookup once.
    for (int32_t token : call.lookups) {
        readers_[token].insert(gauge.name);
    }
    if (any_calls(call.sound)) {
        // Copied here, because the entry is moved into the general log below.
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

// The pictures are drawn under the serial number that is about to come: with serial_ at 4 they are
// updated as 5, and then serial_ becomes 5. If drawing throws, the old number stays.
void live_panel::changed()
{
    pictures_.update(*session_, serial_ + 1);
    ++serial_;
}

// Notes a reason why a recording would be incomplete, once per wording and in order of first use.
// It also ends the scenario-only state, so the next seek flies from the start again.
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
    // Here so that every path returns a value; an unknown name is meant to end in the lookup
    // above.
    return 0;
}

// Coordinates count from 0 in the gauge's native size, so a gauge 100 pixels wide takes x from 0
// to 99.
void live_panel::check_pixel(const session_gauge& gauge, int32_t x, int32_t y, const std::string& where) const
{
    if (x < 0 || y < 0 || x >= gauge.native_width || y >= gauge.native_height) {
        throw bench_error(where + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside " + gauge.name +
                          ": expected x from 0 to " + std::to_string(gauge.native_width - 1) + " and y from 0 to " +
                          std::to_string(gauge.native_height - 1));
    }
}

// Sets host variables and named variables by hand. All names are checked before anything is
// written, so one unknown name leaves the panel and the recording as they were.
void live_panel::set(const std::map<int32_t, double>& values, const std::map<std::string, uint32_t>& named)
{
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
        // Within one frame the last value wins, since no cycle ran with the earlier one: 5 and
        // then 7 set before frame 12 leave the single entry {12, 7}. Entries are appended as
        // frames advance, so a track stays sorted by frame.
        auto& track = recorded_values_[token];
        if (!track.empty() && track.back().first == frame) {
            track.back().second = value;
        } else {
            track.push_back({frame, value});
        }
    }
    session_->set_variables(values);
    // Named writes are all kept in their order, even several to one name before the same frame.
    for (const auto& [name, value] : named) {
        session_->write_named(name, value, "by hand");
        recorded_writes_.push_back({frame, name, value});
    }
    // These changes can be recorded, so hand_made is not called; they still part the panel from
    // its scenario.
    if (!values.empty() || !named.empty()) {
        scenario_only_ = false;
    }
    changed();
}

void live_panel::cycle(int count)
{
    if (count < 1 || count > most_cycles_at_once) {
        throw bench_error("/count: expected a number of update-and-draw cycles from 1 to " +
                          std::to_string(most_cycles_at_once) + ", got " + std::to_string(count));
    }
    for (int i = 0; i < count; ++i) {
        // The count of frames driven is the number of the frame to come: after three cycles,
        // frames 0 to 2, this sets 3.
        session_->set_frame(session_->frames_driven());
        session_->cycle();
    }
    // Without a scenario the cycles need no mark, as recording() takes its length from the number
    // of frames driven.
    if (scenario_) {
        hand_made("cycles driven by hand while a scenario was loaded");
    }
    changed();
}

// An empty name addresses all gauges, in the session's order. A single name is looked up before
// anything is sent, so an unknown one changes nothing.
void live_panel::service(const std::string& gauge, int32_t service_id)
{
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
    session_gauge& target = find_gauge(gauge, "/gauge");
    session_->set_frame(session_->frames_driven());
    session_->recreate(target);
    hand_made("gauges killed and re-created by hand");
    changed();
}

// Reports what the mouse would meet at a pixel without clicking: nothing is recorded and the
// serial number stays.
json live_panel::hover(const std::string& gauge, int32_t x, int32_t y) const
{
    const session_gauge& target = session_->gauge(gauge, "/gauge");
    check_pixel(target, x, y, "/x, /y");
    standin::mouse_hit hit = target.instance->hit_test(x, y);
    json area = nullptr;
    // Areas are numbered from 1 for the reader, so index 0 is shown as 1. Where no area is hit,
    // area stays null.
    if (hit.area != nullptr) {
        const PIXBOX& box = hit.area->box;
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

// Clicks at the current frame and returns what came of it.
json live_panel::click(const std::string& gauge, int32_t x, int32_t y)
{
    session_gauge& target = find_gauge(gauge, "/gauge");
    check_pixel(target, x, y, "/x, /y");
    session_->set_frame(session_->frames_driven());
    click_entry entry = session_->click(target, x, y);
    // Recorded after the click, so one that throws leaves no entry. A scenario can hold clicks, so
    // hand_made is not needed.
    recorded_clicks_.push_back({session_->frames_driven(), target.name, x, y});
    scenario_only_ = false;
    changed();
    return click_json(entry);
}

// Switches the library under the running session, where restart begins a new one. "present" and
// "appearing" both switch it on.
void live_panel::set_sound(const std::string& presence)
{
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

// Both checks come before anything is ended, so a refused request leaves the old panel running.
// Without a presence the library stays as it is. A loaded scenario stays loaded, but none of its
// frames is driven here.
void live_panel::restart(std::optional<std::string> sound_presence)
{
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
    variables_.clear();
    start_session();
}

// Parsing and the click check come first, so a faulty scenario leaves the present one in place.
// Checking against the old session is enough, because the new one is built from the same layout.
// Frame 0 is then flown, and the panel waits there paused.
void live_panel::load_scenario(const std::string& text, const std::string& label)
{
    scenario flight = parse_scenario(text, label);
    check_scenario_clicks(flight, *session_);
    playing_ = false;
    scenario_ = std::move(flight);
    scenario_label_ = label;
    rate_ = scenario_->rate;
    variables_.clear();
    start_session();
    drive_scenario_frame();
    changed();
}

// The session runs on from the frame it has reached, with its values. The mark for flown scenario
// frames also stays, so a full recording needs a restart.
void live_panel::unload_scenario()
{
    scenario_.reset();
    scenario_label_.clear();
    playing_ = false;
    changed();
}

// Flies the next frame of the scenario, which must be loaded and have frames left; tick and seek
// see to that.
void live_panel::drive_scenario_frame()
{
    const std::string flown = "frames flown from a loaded scenario (record from a restart without one)";
    // Not done through hand_made, which would also clear scenario_only_ and make each seek start
    // afresh.
    if (std::find(not_recordable_.begin(), not_recordable_.end(), flown) == not_recordable_.end()) {
        not_recordable_.push_back(flown);
    }
    std::map<int32_t, double> values = play_scenario_frame(*scenario_, *session_, next_write_, next_click_);
    // Keeps the scenario's values for state() and inputs_json; they do not go into
    // recorded_values_.
    for (const auto& [token, value] : values) {
        variables_[token] = value;
    }
}

// Example with frame 9 just flown, so ten frames driven: seek(9) drives nothing, seek(12) drives
// three more, and seek(5) starts afresh and drives six. Whether the panel is playing is left as it
// was.
void live_panel::seek(int frame)
{
    if (!scenario_) {
        throw bench_error("/frame: no scenario is loaded to seek in (load one with /api/scenario)");
    }
    int frames = scenario_->frame_count();
    if (frame < 0 || frame >= frames) {
        throw bench_error("/frame: expected a frame of the scenario, from 0 to " + std::to_string(frames - 1) +
                          ", got " + std::to_string(frame));
    }
    // The state after frame N is that of a run flown from its start to N:
    // forward from here when nothing was done by hand, afresh otherwise.
    if (!scenario_only_ || session_->frames_driven() > frame + 1) {
        variables_.clear();
        start_session();
    }
    // Ends with frame + 1 frames driven, the asked frame being the last.
    while (session_->frames_driven() <= frame) {
        drive_scenario_frame();
    }
    changed();
}

void live_panel::play(std::optional<double> rate)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (rate && !(*rate > 0 && *rate <= 1000)) {
        throw bench_error("/rate: expected frames per second above 0 and at most 1000, got " + json(*rate).dump());
    }
    if (rate) {
        rate_ = *rate;
    }
    playing_ = true;
    changed();
}

void live_panel::pause()
{
    playing_ = false;
    changed();
}

// Drives at most one frame per call, whatever rate_ says, so the pace is up to the caller. While
// paused it returns without a new serial number.
void live_panel::tick()
{
    if (!playing_) {
        return;
    }
    if (scenario_) {
        // At the end of the scenario playing stops, and changed() below still lets the caller see
        // it.
        if (session_->frames_driven() >= scenario_->frame_count()) {
            playing_ = false;
        } else {
            drive_scenario_frame();
        }
    } else {
        session_->set_frame(session_->frames_driven());
        session_->cycle();
    }
    changed();
}

// Lists the tokens that gauges have looked up, with their readers. The map outlives restarts, so
// the list does not shrink when a new session begins.
json live_panel::inputs_json() const
{
    json inputs = json::array();
    for (const auto& [token, gauges] : readers_) {
        auto set = variables_.find(token);
        // A value set through this panel comes before the one the host holds.
        json input = input_json(token, set != variables_.end() ? set->second : host().variable(token));
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
        input["range"] = known != nullptr && known->drawn_range
                             ? json{known->drawn_range->first, known->drawn_range->second}
                             : json(nullptr);
        input["meaning"] = known != nullptr ? json(known->meaning) : json(nullptr);
        input["read_by"] = gauges;
        inputs.push_back(input);
    }
    return inputs;
}

json live_panel::state() const
{
    json variables = json::object();
    // JSON object keys are strings, so the tokens are written as text here.
    for (const auto& [token, value] : variables_) {
        variables[std::to_string(token)] = value_json(value);
    }
    json given = json::array();
    for (const auto& [token, value] : variables_) {
        given.push_back(input_json(token, value));
    }
    json result = session_state_json(*session_, variables, given);
    json windows = json::array();
    for (const panel_window& window : session_->layout().windows) {
        windows.push_back({{"section", window.section}, {"width", window.width}, {"height", window.height}});
    }
    json places = json::array();
    // The index g ties a gauge to its picture, so both must keep the session's order.
    for (size_t g = 0; g < session_->gauges().size(); ++g) {
        const session_gauge& gauge = session_->gauges()[g];
        places.push_back({{"name", gauge.name},
                          {"window", gauge.window},
                          {"place", {gauge.x, gauge.y, gauge.width, gauge.height}},
                          {"picture", pictures_.version(g)}});
    }
    json calls = json::array();
    for (const live_call& call : calls_) {
        calls.push_back(call_json(call));
    }
    json sound_calls = json::array();
    for (const live_call& call : sound_calls_) {
        sound_calls.push_back(call_json(call));
    }
    json scenario_state = nullptr;
    if (scenario_) {
        scenario_state = {{"label", scenario_label_},
                          {"rate", scenario_->rate},
                          {"frames", scenario_->frame_count()},
                          {"by_hand", !scenario_only_}};
    }
    // The frame shown is the last one driven, hence the minus one; before the first cycle it is
    // -1.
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
                      {"not_recordable", not_recordable_}};
    return result;
}

// Turns the recorded values, writes and clicks into a scenario. Times come from the rate in force
// now: at 20 frames a second, frame 10 is at 0.5.
json live_panel::recording() const
{
    int frames = session_->frames_driven();
    if (frames < 1) {
        throw bench_error("nothing to record: no update-and-draw cycle was driven since the panel started");
    }
    auto time_of = [this](int frame) { return json(frame / rate_); };
    // Each value as a step at the frame it was set: the value before and the
    // value after, both at that frame's time, so that run holds each value
    // exactly from its frame on.
    json keyframes = json::array();
    // Gathers the tokens' separate tracks by frame; the map's order puts the keyframes in order of
    // time.
    std::map<int, json> by_frame;
    for (const auto& [token, track] : recorded_values_) {
        std::optional<double> before;
        for (const auto& [frame, value] : track) {
            if (frame >= frames) {
                break;  // set after the last cycle: no frame flew with it
            }
            // A first value of 5 set at frame 10 gives 0 before and 5 after; a later 7 gives 5
            // before and 7 after. A value set at frame 0 has nothing before it.
            if (!before && frame > 0) {
                before = 0.0;  // what the host holds for a token nobody set
            }
            if (before) {
                by_frame[frame]["before"][std::to_string(token)] = value_json(*before);
            }
            by_frame[frame]["after"][std::to_string(token)] = value_json(value);
            before = value;
        }
    }
    for (const auto& [frame, values] : by_frame) {
        // The before values must come first, as both keyframes carry the same time.
        if (values.contains("before")) {
            keyframes.push_back({{"time", time_of(frame)}, {"values", values["before"]}});
        }
        keyframes.push_back({{"time", time_of(frame)}, {"values", values["after"]}});
    }
    json named = json::array();
    for (const recorded_write& write : recorded_writes_) {
        // A write made after the last cycle is left out, as no frame ran with it; clicks below
        // follow the same rule.
        if (write.frame < frames) {
            named.push_back({{"time", time_of(write.frame)}, {"name", write.name}, {"value", write.value}});
        }
    }
    json clicks = json::array();
    for (const recorded_click& click : recorded_clicks_) {
        if (click.frame >= frames) {
            continue;
        }
        clicks.push_back({{"time", time_of(click.frame)},
                          {"gauge", click.gauge},
                          {"x", click.x},
                          {"y", click.y}});
    }
    // The duration is the time of the last frame, not the frame count over the rate: 40 frames at
    // 20 a second give 1.95.
    json flight = {{"rate", rate_}, {"duration", time_of(frames - 1)}, {"keyframes", keyframes}};
    if (!named.empty()) {
        flight["named"] = named;
    }
    if (!clicks.empty()) {
        flight["clicks"] = clicks;
    }
    // Actions that could not be recorded do not stop the recording; they are listed beside it for
    // the caller to show.
    return {{"scenario", flight}, {"frames", frames}, {"not_recordable", not_recordable_}};
}

}  // namespace bench
