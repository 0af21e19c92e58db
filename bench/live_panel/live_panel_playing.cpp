// The live panel flying a loaded scenario, or cycles, at its rate.
#include "live_panel.h"

#include "bench_error.h"
#include "scenario_player.h"

#include <algorithm>

namespace bench {

using json = nlohmann::json;

// The text is parsed and checked in a local before a member is assigned, so an exception from one
// of these checks leaves the earlier scenario, label and rate in place.
void live_panel::load_scenario(const std::string& text, const std::string& label)
{
    scenario flight = parse_scenario(text, label);
    check_scenario_clicks(flight, *session_);
    answers_.check_scenario_choice(flight.responses);
    playing_ = false;
    scenario_ = std::move(flight);
    scenario_label_ = label;
    rate_ = scenario_->rate;
    answers_.take_scenario_choice(scenario_->responses);
    variables_.clear();
    start_session();
    // Playing was stopped above, so without this call no frame would be flown until the next seek
    // or play.
    drive_scenario_frame();
    changed();
}

void live_panel::unload_scenario()
{
    scenario_.reset();
    scenario_label_.clear();
    answers_.begin({}, *session_);
    playing_ = false;
    changed();
}

void live_panel::drive_scenario_frame()
{
    const std::string flown = "frames flown from a loaded scenario (record from a restart without one)";
    if (std::find(not_recordable_.begin(), not_recordable_.end(), flown) == not_recordable_.end()) {
        not_recordable_.push_back(flown);
    }
    // Merged into the values of earlier frames: a token that this frame does not give keeps its
    // last value in variables_.
    std::map<int32_t, double> values = play_scenario_frame(*scenario_, *session_, next_write_, next_click_);
    for (const auto& [token, value] : values) {
        variables_[token] = value;
    }
}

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
    auto held_since = std::chrono::steady_clock::now();
    while (session_->frames_driven() <= frame) {
        drive_scenario_frame();
        // Tested again so that the pause falls between two frames and is skipped once the wanted
        // frame is flown.
        if (session_->frames_driven() <= frame) {
            pause_when_held_long(held_since);
        }
    }
    changed();
}

void live_panel::play(std::optional<double> rate)
{
    // Written as a negated range so that a rate that is not a number, for which both comparisons
    // are false, is rejected too.
    if (rate && !(*rate >= 0.1 && *rate <= 1000)) {
        throw bench_error("/rate: expected frames per second from 0.1 to 1000, got " + json(*rate).dump());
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
    // A draw still wanted would otherwise outlive the pause and could be made by
    // draw_between_updates() once playing resumes.
    draw_wanted_ = false;
    changed();
}

void live_panel::draw_between_updates()
{
    if (!playing_ || !draw_wanted_) {
        return;
    }
    draw_wanted_ = false;
    // A recording holds values at frames, not the draws between them.
    hand_made("draws between updates of changes by hand while playing");
    session_->set_frame(session_->frames_driven());
    session_->draw();
    changed();
}

void live_panel::tick()
{
    if (!playing_) {
        return;
    }
    draw_wanted_ = false;  // the update's own draw shows it
    if (scenario_) {
        // The end is noticed one tick late: of 10 frames the tenth is flown with 9 driven, and the
        // next tick finds 10, flies nothing and stops. changed() still runs, so the stop is
        // announced.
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

}  // namespace bench
