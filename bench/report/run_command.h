#pragma once

// run: a panel flown through a scenario, written up as a report folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct run_options {
    std::string panel;     // empty: the built-in panel
    std::string scenario;  // empty: the built-in scenario
    std::string gauges_folder;
    std::string out = "out/report";
    std::optional<int> every;  // sample every Nth frame; none: two samples a second
    bool quiet = false;
    bool force = false;               // replace a previous report of the bench
    bool allow_module_paths = false;  // the panel.cfg may name module files by path
    std::optional<int64_t> max_pictures;   // none: the default budget
    std::optional<int64_t> max_megabytes;  // none: the default budget
    bool trace = false;     // every call the modules make, in trace.jsonl beside the report
    bool lossless = false;  // every distinct picture whole, a PNG of its own
    bool allow_unknown = false;  // unread variables, unregistered names, late entries, gauges off their window: go on
    bool strict = false;            // a module that cannot be loaded ends the run, no placeholder
    std::vector<std::string> skip;  // module or gauge names drawn as placeholders, not loaded
    std::string responses;  // --responses: a file, "default" or "none"; empty: the scenario's, or none
};

int run_command(const run_options& options);

}  // namespace bench
