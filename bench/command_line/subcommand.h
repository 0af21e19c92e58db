#pragma once

// Each subcommand declares its own options on the program's command line and
// hands back what runs it once they are read.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

struct subcommand {
    CLI::App* command;
    std::function<int()> run;
    int refused_status = 1;  // the exit status when the command refuses what it was given
};

// --strict and --skip NAME, for every command that loads a panel.
void add_placeholder_options(CLI::App& command, bool& strict, std::vector<std::string>& skip);

subcommand add_run_subcommand(CLI::App& program);
subcommand add_render_subcommand(CLI::App& program);
subcommand add_click_subcommand(CLI::App& program);
subcommand add_compare_subcommand(CLI::App& program);
subcommand add_inspect_subcommand(CLI::App& program);
subcommand add_serve_subcommand(CLI::App& program);
subcommand add_layout_subcommand(CLI::App& program);
subcommand add_trace_subcommand(CLI::App& program);
