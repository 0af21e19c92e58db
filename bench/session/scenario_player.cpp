/*
 * Feeds a scenario's timed input into a running session one frame at a time, and can check its
 * clicks beforehand. The session's own cycle count picks the frame, while two positions held by
 * the caller remember how far the writes and clicks have got. One pair of positions therefore
 * belongs to one session from its first frame on.
 */
#include "scenario_player.h"

#include "bench_error.h"

namespace bench {

std::map<int32_t, double> play_scenario_frame(const scenario& flight, panel_session& session, size_t& next_write,
                                              size_t& next_click, std::vector<scenario_named_write>* unheard)
{
    const int frame = session.frames_driven();
    session.set_frame(frame);
    std::map<int32_t, double> values = flight.values_at(flight.frame_time(frame));
    session.set_variables(values);
    // The loop stops at the first write not yet due, so one listed after a later write waits for
    // it. An overdue write still goes out, because the test is `<=`.
    for (; next_write < flight.named_writes.size() && flight.frame_of(flight.named_writes[next_write].time) <= frame;
         ++next_write) {
        const scenario_named_write& write = flight.named_writes[next_write];
        if (!session.write_named(write.name, write.value, "scenario") && unheard != nullptr) {
            unheard->push_back(write);
        }
    }
    for (; next_click < flight.clicks.size() && flight.frame_of(flight.clicks[next_click].time) <= frame;
         ++next_click) {
        const scenario_click& click = flight.clicks[next_click];
        session.click(session.gauge(click.gauge, click.where), click.x, click.y);
    }
    session.cycle();
    return values;
}

void check_scenario_clicks(const scenario& flight, panel_session& session)
{
    for (const scenario_click& click : flight.clicks) {
        session_gauge& gauge = session.gauge(click.gauge, click.where + "/gauge");
        // Sizes are exclusive limits: 100 pixels wide takes x up to 99.
        if (click.x >= gauge.native_width || click.y >= gauge.native_height) {
            throw bench_error(click.where + ": expected a pixel of " + gauge.name + ", x from 0 to " +
                              std::to_string(gauge.native_width - 1) + " and y from 0 to " +
                              std::to_string(gauge.native_height - 1) + ", got (" + std::to_string(click.x) + ", " +
                              std::to_string(click.y) + ")");
        }
    }
}

}  // namespace bench
