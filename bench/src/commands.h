#pragma once

// The subcommands of gauge-bench. Each returns the program's exit status and
// throws bench_error or standin::host_error for what it refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// What render and click share: the gauges and the values they are shown at.
struct target_options {
    std::string target;         // a module name, a module file, a panel.cfg, or empty: the built-in panel
    std::string gauges_folder;  // where modules are looked up by name; empty: beside the program
    std::vector<std::string> variables;  // "65=1500" or "vertical_speed=1500"
    std::vector<std::string> named;      // "collextive=1"
    int frames = 3;
    bool json = false;
    bool allow_unknown = false;  // a variable no gauge reads, a name none registered: go on
    std::optional<std::string> out;  // none: render's default folder, no pictures for click
    bool pictures = true;
    bool allow_module_paths = false;  // a panel.cfg may name module files by path
};

struct click_options {
    target_options target;
    std::string gauge;  // which gauge of a panel; empty: the only one
    int x = 0;
    int y = 0;
};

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
    bool lossless = false;  // every distinct picture whole, a PNG of its own
    bool allow_unknown = false;  // unread variables, unregistered names, late entries, gauges off their window: go on
};

struct inspect_options {
    std::string target;  // a module name or a module file
    std::string gauges_folder;
    bool json = false;
};

// The live workbench: a panel served to a browser on 127.0.0.1.
struct serve_options {
    std::string target;    // as render's; empty: the built-in panel
    std::string panel;     // --panel FILE, the same as a .cfg target
    std::string scenario;  // loaded at the start; empty: none, the panel plays
    std::string gauges_folder;
    int port = 8737;       // 0: a free one
};

int render_command(const target_options& options);
int inspect_command(const inspect_options& options);
int serve_command(const serve_options& options);

struct compare_options {
    std::string a;  // report folders (or a stored reference: a report folder)
    std::string b;
    std::string out = "out/compare";
    int tolerance = 2;  // channel levels a pixel may differ by and still count as the same
    bool force = false;
};

int compare_command(const compare_options& options);
int click_command(const click_options& options);
int run_command(const run_options& options);

}  // namespace bench
