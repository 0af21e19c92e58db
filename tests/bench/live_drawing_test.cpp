// The live workbench draws a gauge again only when what its elements show
// changed. Flown both ways, a scenario and the operations by hand give the
// same frames, byte for byte: the state with its picture versions and every
// PNG sent.
#include "live_panel.h"
#include "live_protocol.h"
#include "panel_layout.h"
#include "scenario.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int scenario_frames = 60;

std::vector<std::string> frames_sent(bench::picture_drawing drawing)
{
    standin::panel_host::get().reset();
    test_support::scratch_directory scratch;
    bench::sound_library_switch sound({});
    bench::live_panel panel(bench::default_panel_layout(), test_support::module_file("ZEL2_VSI").parent_path(), sound,
                            drawing);
    std::vector<std::string> frames;
    uint64_t seen = 0;
    auto send = [&] {
        frames.push_back(bench::frame_bundle(panel, seen));
        seen = panel.serial();
    };
    send();
    panel.load_scenario(std::string(bench::default_scenario_text()), "default");
    send();
    panel.play(std::nullopt);
    for (int frame = 0; frame < scenario_frames; ++frame) {
        panel.tick();
        send();
    }
    panel.unload_scenario();
    send();
    // By hand: values that show only after the next update, a named write,
    // a click, a gauge made again (new records, the same module), a lone
    // draw, a restart.
    panel.set({{65, 2500.0}, {349, 26267.0}}, {});
    send();
    panel.set({}, {{"collextive", 1}});
    send();
    for (int cycle = 0; cycle < 3; ++cycle) {
        panel.cycle(1);
        send();
    }
    panel.click("ZEL2_Landing_Gear", 90, 330);
    send();
    panel.cycle(2);
    send();
    panel.recreate("ZEL2_VSI");
    send();
    panel.service("ZEL2_VSI", PANEL_SERVICE_PRE_DRAW);
    send();
    panel.cycle(1);
    send();
    panel.restart(std::nullopt);
    send();
    panel.cycle(2);
    send();
    return frames;
}

TEST(live_drawing, drawing_only_what_changed_sends_the_frames_drawing_every_gauge_sends)
{
    const std::vector<std::string> every = frames_sent(bench::picture_drawing::every_gauge);
    const std::vector<std::string> changed = frames_sent(bench::picture_drawing::when_shown_changes);
    ASSERT_EQ(changed.size(), every.size());
    size_t pictures = 0;
    for (size_t i = 0; i < every.size(); ++i) {
        ASSERT_EQ(changed[i], every[i]) << "frame " << i << " of " << every.size() << " differs";
        pictures += every[i].size();
    }
    // Not a comparison of empty frames: the needles moved and were sent.
    EXPECT_GT(pictures, every.size() * 4096);
}

}  // namespace
