/*
 * Runs one short flight and prints each module call through a sink while the flight goes on. The
 * assignments are parsed before the session exists, so a malformed one ends the command before
 * anything flies. Printing is tied to the lifetime of a local object that starts and stops the
 * global call trace. Names and tokens are checked against the running session, and their problems
 * are collected and settled together.
 */
#include "trace_command.h"

#include "bench_error.h"
#include "call_trace.h"
#include "input_checks.h"
#include "input_limits.h"
#include "message_text.h"
#include "panel_session.h"
#include "program_paths.h"
#include "target_layout.h"
#include "trace_format.h"
#include "value_assignments.h"

#include <cstdio>
#include <iostream>

namespace bench {

namespace {

// Each entry is printed as it is made, so that a module that brings the
// program down still leaves the calls that led there on the terminal.
class printed_trace {
public:
    printed_trace(const trace_options& options) : options_(options)
    {
        standin::call_trace::clear();
        standin::call_trace::set_sink([this](const standin::trace_entry& entry) { print(entry); });
        standin::call_trace::start(1);
    }
    ~printed_trace()
    {
        standin::call_trace::stop();
        standin::call_trace::set_sink(nullptr);
        std::cout.flush();
    }
    // The sink captures this object's address, and a copy's destructor would stop the trace early.
    printed_trace(const printed_trace&) = delete;
    printed_trace& operator=(const printed_trace&) = delete;

    uint64_t printed() const { return printed_; }

private:
    void print(const standin::trace_entry& entry)
    {
        // Filtered calls are not counted, so a flight where only other gauges made calls still
        // ends in "no calls".
        if (!options_.gauge.empty() && entry.gauge != options_.gauge) {
            return;
        }
        ++printed_;
        if (options_.json) {
            // An indent of -1 keeps each object on one line; the replace handler substitutes
            // invalid UTF-8 where the default would throw.
            std::cout << trace_entry_json(entry).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      << '\n'
                      << std::flush;
        } else {
            std::cout << trace_entry_text(entry) << '\n' << std::flush;
        }
    }

    const trace_options& options_;
    uint64_t printed_ = 0;
};

}  // namespace

int trace_command(const trace_options& options)
{
    if (options.cycles < 0 || options.cycles > limits::render_frames) {
        throw bench_error("--cycles " + std::to_string(options.cycles) + ": expected from 0 to " +
                          std::to_string(limits::render_frames) + " update-and-draw cycles");
    }
    std::vector<variable_assignment> variables;
    std::map<int32_t, double> values;
    for (const std::string& text : options.variables) {
        variables.push_back(parse_variable_assignment(text));
        // A repeated token keeps its last value here: 65=1500 then 65=900 flies 900. The vector
        // keeps both, index for index with options.variables.
        values[variables.back().token] = variables.back().value;
    }
    std::vector<named_assignment> named;
    for (const std::string& text : options.named) {
        named.push_back(parse_named_assignment(text));
    }
    panel_session session(target_layout(options.target, {.allow_module_paths = options.allow_module_paths}),
                          options.gauges_folder.empty() ? default_gauges_folder()
                                                        : std::filesystem::path(options.gauges_folder));
    if (!options.gauge.empty()) {
        session.gauge(options.gauge, "--gauge");
    }
    session.set_variables(values);
    // Made before start() so that the first calls are printed, and after the session so that it is
    // destroyed first, also when an exception leaves.
    printed_trace printed(options);
    session.start();
    input_problems problems;
    std::vector<name_use> names;
    for (const named_assignment& write : named) {
        names.push_back({write.name, "--named " + message_excerpt(write.name) + "=" + std::to_string(write.value)});
    }
    check_names_registered(names, problems);
    // Without cycles the loop never settles the problems, so it happens here, and the --set tokens
    // go unchecked.
    if (options.cycles == 0) {
        problems.settle(options.allow_unknown);
    }
    for (int frame = 0; frame < options.cycles; ++frame) {
        session.set_frame(frame);
        for (const named_assignment& write : named) {
            session.write_named(write.name, write.value, "--named");
        }
        session.cycle();
        if (frame == 0) {
            std::vector<token_use> tokens;
            for (size_t i = 0; i < variables.size(); ++i) {
                tokens.push_back({variables[i].token, "--set " + message_excerpt(options.variables[i])});
            }
            // Which tokens were read shows only after a cycle.
            check_tokens_read(session, tokens, problems);
            problems.settle(options.allow_unknown);
        }
    }
    // With two cycles, frames 0 and 1 are drawn and the stop runs at frame 2.
    session.set_frame(options.cycles);
    session.stop();
    if (printed.printed() == 0 && !options.json) {
        std::cout << "no calls\n";
    }
    return 0;
}

}  // namespace bench
