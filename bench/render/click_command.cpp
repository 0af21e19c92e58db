/*
 * Clicks one pixel of one gauge and reports what came of it. prepare sets the session up and
 * drives the cycles before the click; then the gauge is chosen, the pixel checked, the click sent
 * and one more cycle run. The report is taken before the session stops, and the output, JSON or
 * text, is written after the stop from that report, the click's result and the gauge.
 */
#include "prepared_target.h"
#include "render_options.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "input_checks.h"
#include "session_json.h"

#include <iostream>

namespace bench {

using json = nlohmann::json;

int click_command(const click_options& options)
{
    prepared_target prepared = prepare(options.target);
    panel_session& session = *prepared.session;
    session_gauge* gauge = nullptr;
    if (!options.gauge.empty()) {
        gauge = &session.gauge(options.gauge, "--gauge");
    } else if (session.gauges().size() == 1) {
        gauge = &session.gauges().front();
    } else {
        // A panel with no gauges ends here too, not just one with several.
        throw bench_error("click: the panel holds " + std::to_string(session.gauges().size()) +
                          " gauges: expected --gauge NAME to say which to click");
    }
    // Pixels count from 0, so a gauge 200 wide takes x from 0 to 199.
    if (options.x < 0 || options.y < 0 || options.x >= gauge->native_width || options.y >= gauge->native_height) {
        throw bench_error("click " + std::to_string(options.x) + " " + std::to_string(options.y) +
                          ": expected a pixel of " + gauge->name + ", x from 0 to " +
                          std::to_string(gauge->native_width - 1) + " and y from 0 to " +
                          std::to_string(gauge->native_height - 1));
    }
    // prepare numbered its cycles from 0, so the click falls on the next number: with the default
    // of 3, frames 0, 1 and 2 have run and this is frame 3.
    session.set_frame(options.target.frames);
    click_entry click = session.click(*gauge, options.x, options.y);
    // The click's effect shows at the next draw.
    session.cycle();
    json pictures;
    if (options.target.pictures && options.target.out) {
        pictures = write_pictures(session, *options.target.out, is_panel_target(options.target.target));
    }
    // Taken before stop, because print_events below shows the named variables from this report.
    json report = report_json(prepared);
    session.stop();
    report["sound"] = sound_json();
    if (options.target.json) {
        report["frames_before_click"] = options.target.frames;
        report["click"] = click_json(click);
        std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return 0;
    }
    const standin::mouse_hit& hit = click.result.hit;
    std::cout << "click on " << gauge->name << " at (" << options.x << ", " << options.y << ") after "
              << options.target.frames << " cycles\n";
    if (hit.area == nullptr) {
        std::cout << "  no mouse area there: no cursor, no tooltip, no handler called\n";
    } else {
        const PIXBOX& box = hit.area->box;
        // area_index counts from 0 and is shown from 1; a box with both sizes 0 covers the whole
        // gauge.
        std::cout << "  area " << hit.area_index + 1 << " (" << box.x << ", " << box.y << ", " << box.width << ", "
                  << box.height << ")" << (box.width == 0 && box.height == 0 ? ", the whole gauge" : "") << "\n";
        std::cout << "  cursor " << hit.cursor << " (" << cursor_name(hit.cursor) << ")\n";
        std::cout << "  tooltip " << (hit.tooltip.empty() ? "none" : "\"" + hit.tooltip + "\"") << "\n";
    }
    // These are the events of the click alone; print_events below lists the session's own record.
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
