#pragma once

// `gauge-bench trace TARGET [--set ...] [--named ...] [--cycles N]`: one
// short flight of a module or a panel (install and initialise, N
// update-and-draw cycles, kill), and every call its modules made, printed
// as the call trace gives it, one line each: for a terminal or a bug report.

#include <string>
#include <vector>

namespace bench {

struct trace_options {
    std::string target;  // as render's: a module name, a module file, a panel.cfg, or empty: the built-in panel
    std::string gauges_folder;
    std::vector<std::string> variables;  // "65=1500" or "vertical_speed=1500"
    std::vector<std::string> named;      // "collextive=1", written before every cycle
    int cycles = 2;
    std::string gauge;   // only this gauge's calls; empty: every gauge's
    bool json = false;   // one JSON object a line, as trace.jsonl holds them
    bool allow_unknown = false;
    bool allow_module_paths = false;
};

int trace_command(const trace_options& options);

}  // namespace bench
