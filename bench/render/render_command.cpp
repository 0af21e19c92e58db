/*
 * Runs one module or panel for the asked cycles and shows the result as JSON or text. prepare does
 * the driving; pictures are drawn and the report is taken before the session is stopped. Both
 * outputs come after the stop, and the text one still reads the gauges, so prepared must live to
 * the end.
 */
#include "prepared_target.h"
#include "render_options.h"

#include "input_checks.h"
#include "message_text.h"
#include "session_json.h"
#include "value_assignments.h"

#include <iostream>

namespace bench {

using json = nlohmann::json;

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
    session.stop();
    report["sound"] = sound_json();
    if (options.json) {
        if (options.pictures) {
            // write_pictures keyed its paths by gauge name, and the name in the report is what
            // joins the two here.
            for (json& gauge : report["gauges"]) {
                gauge["picture"] = pictures["gauges"][gauge["name"].get<std::string>()];
            }
            report["window_pictures"] = pictures["windows"];
        }
        // prepare sends its notes to standard error, so they do not mix with this JSON on standard
        // output.
        std::cout << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return 0;
    }
    // Assignments print in the order given, repeats included.
    for (const variable_assignment& variable : prepared.variables) {
        std::cout << "set " << token_text(variable.token) << " = " << number_text(variable.value) << "\n";
    }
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
    if (!session.placeholders().empty()) {
        std::cout << session.placeholder_summary() << "\n";
    }
    return 0;
}

}  // namespace bench
