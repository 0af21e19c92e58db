#pragma once

// The panel the benchmarks fly: every module this tree has built, driven
// through the stand-in host by a short scripted flight, with each gauge's
// element states of every frame kept so that drawing can be timed alone.

#include "gauge_instance.h"
#include "gauge_module.h"
#include "gauge_renderer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace panel_benchmark {

struct panel_gauge {
    std::string name;
    std::unique_ptr<standin::gauge_module> module;
    std::unique_ptr<standin::gauge_instance> instance;
    std::unique_ptr<render::bitmap_set> bitmaps;
    std::vector<std::vector<standin::element_state>> frames;  // the states of each scripted frame
};

class benchmark_panel {
public:
    static constexpr int frame_count = 72;  // four seconds at 18 frames a second

    static benchmark_panel& get();

    std::vector<std::unique_ptr<panel_gauge>>& gauges() { return gauges_; }
    const std::vector<std::string>& skipped() const { return skipped_; }
    long pixels() const;  // of all gauges at native size

    // The host variables of a frame of the flight.
    void fly_to(int frame);
    // One update and one draw of every gauge at the frame's variables.
    void cycle(int frame);
    // Every gauge killed, the working folder changed to `folder`, and every
    // gauge made anew (installed, initialized, one cycle flown): the modules
    // bind the sound library afresh, from that folder as Windows would. The
    // recorded frames stay as they are.
    void restart_in(const std::filesystem::path& folder);

private:
    benchmark_panel();
    static std::unique_ptr<standin::gauge_instance> started(standin::gauge_module& module);

    std::vector<std::unique_ptr<panel_gauge>> gauges_;
    std::vector<std::string> skipped_;
};

}  // namespace panel_benchmark
