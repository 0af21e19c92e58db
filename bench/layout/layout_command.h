#pragma once

// `gauge-bench layout PANEL.cfg --move Window00/gauge03 10,20[,200,200]`:
// gauges moved, added and removed in a panel.cfg from the command line, with
// every other byte of the file kept (panel_cfg_text).

#include <string>
#include <vector>

namespace bench {

struct layout_options {
    std::string panel;
    std::vector<std::vector<std::string>> moves;  // {"Window00/gauge03", "10,20[,w,h]"}
    std::vector<std::vector<std::string>> adds;   // {"Window00/module!gauge", "10,20[,w,h]"}
    std::vector<std::string> removes;             // "Window00/gauge03"
};

int layout_command(const layout_options& options);

}  // namespace bench
