// The panel.cfg writer on a panel file as large as the bench reads (1 MiB):
// read into lines, one gauge moved, one added, the text put together again,
// as a Save from the layout editor does. Prints the median of five rounds
// and their spread, in milliseconds for the whole edit.
#include "panel_cfg_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string large_panel()
{
    std::string text = "\xEF\xBB\xBF// A large panel: many windows, long comments\r\n[Window Titles]\r\nWindow00=Main\r\n";
    for (int window = 0; window < 60; ++window) {
        char header[64];
        std::snprintf(header, sizeof header, "\r\n[Window%02d]\r\nsize_mm=1024\r\nfile=back%02d.bmp\r\n", window, window);
        text += header;
        for (int gauge = 0; gauge < 4; ++gauge) {
            char line[96];
            std::snprintf(line, sizeof line, "gauge%02d=Maker_%d!Gauge_%d, %d, %d, 200, 200 ; a gauge\r\n", gauge,
                          window, gauge, 10 + gauge * 210, 20);
            text += line;
        }
        while (text.size() < static_cast<size_t>(window + 1) * 17000) {
            text += "// a comment a panel builder left here, with words and numbers 1, 2, 3\r\n";
        }
    }
    return text;
}

}  // namespace

int main()
{
    const std::string panel = large_panel();
    constexpr int rounds = 5;
    constexpr int edits_per_round = 20;
    std::vector<double> medians;
    size_t written = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> times;
        for (int edit = 0; edit < edits_per_round; ++edit) {
            auto start = std::chrono::steady_clock::now();
            bench::panel_cfg_text text(panel);
            text.set_place("Window59", "gauge03", {.x = 700 + edit, .y = 21, .width = 200, .height = 200});
            text.add_gauge("Window30", "ZEL2_VSI!ZEL2_VSI", {.x = 1, .y = 2});
            written += text.text().size();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        medians.push_back(times[times.size() / 2]);
    }
    std::vector<double> sorted = medians;
    std::sort(sorted.begin(), sorted.end());
    std::printf("panel.cfg of %zu bytes: read, one gauge moved, one added, text made again: median %.2f ms "
                "(rounds %.2f to %.2f ms, %d rounds of %d edits)\n",
                panel.size(), sorted[rounds / 2], sorted.front(), sorted.back(), rounds, edits_per_round);
    return written == 0;
}
