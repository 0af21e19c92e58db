// A page's stream of frames: from the first full frame and the changes
// after it, a page rebuilds at every frame exactly the state the panel has
// and, from the boxes of pixels, exactly every gauge's picture. And the draw
// clock: a change by hand while playing is drawn between updates, while
// paused nothing is drawn unless asked.
#include "live_panel.h"
#include "live_stream.h"
#include "panel_layout.h"
#include "png_encoder.h"
#include "scenario.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

uint32_t read_u32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    }
    return value;
}

// What the page does with each frame.
struct page_copy {
    json state;
    std::vector<std::vector<uint8_t>> pictures;  // RGBA, by gauge
    std::vector<std::pair<int32_t, int32_t>> sizes;
    size_t pixel_bytes = 0;

    void receive(const std::string& frame)
    {
        ASSERT_GE(frame.size(), 8u);
        ASSERT_EQ(read_u32(frame, 0), frame.size() - 4);
        uint32_t length = read_u32(frame, 4);
        json message = json::parse(frame.substr(8, length));
        const size_t pixels = 8 + length;
        state = message["full"].get<bool>() ? message["state"] : bench::apply_state_change(state, message["changes"]);
        for (const json& picture : message["pictures"]) {
            size_t g = picture["gauge"];
            if (pictures.size() <= g) {
                pictures.resize(g + 1);
                sizes.resize(g + 1);
            }
            int32_t width = picture["size"][0], height = picture["size"][1];
            int32_t x = picture["box"][0], y = picture["box"][1], w = picture["box"][2], h = picture["box"][3];
            ASSERT_TRUE(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= width && y + h <= height);
            if (sizes[g] != std::pair{width, height}) {
                sizes[g] = {width, height};
                pictures[g].assign(static_cast<size_t>(width) * height * 4, 0);
            }
            size_t from = pixels + picture["offset"].get<size_t>();
            ASSERT_LE(from + static_cast<size_t>(w) * h * 4, frame.size());
            for (int32_t row = 0; row < h; ++row) {
                std::memcpy(pictures[g].data() + (static_cast<size_t>(y + row) * width + x) * 4,
                            frame.data() + from + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
            }
            pixel_bytes += static_cast<size_t>(w) * h * 4;
        }
    }

    void expect_same_as(const bench::live_panel& panel, const std::string& when)
    {
        ASSERT_EQ(state, panel.state()) << when;
        for (size_t g = 0; g < panel.gauge_count(); ++g) {
            if (panel.picture_version(g) == 0) {
                continue;
            }
            ASSERT_LT(g, pictures.size()) << when;
            ASSERT_EQ(pictures[g], bench::straight_rgba(panel.picture(g))) << when << ", gauge " << g;
        }
    }
};

TEST(live_stream, a_page_rebuilds_every_state_and_picture_from_the_changes_sent)
{
    standin::panel_host::get().reset();
    test_support::scratch_directory scratch;
    bench::sound_library_switch sound({});
    bench::live_panel panel(bench::default_panel_layout(), test_support::module_file("ZEL2_VSI").parent_path(), sound);
    bench::frame_stream stream;
    page_copy page;
    size_t full_frame_bytes = 0;
    size_t changed_frame_bytes = 0;
    int step = 0;
    auto send = [&] {
        std::string frame = stream.next_frame(panel);
        (step == 0 ? full_frame_bytes : changed_frame_bytes) += frame.size();
        page.receive(frame);
        page.expect_same_as(panel, "after step " + std::to_string(step++));
    };
    send();
    panel.load_scenario(std::string(bench::default_scenario_text()), "default");
    send();
    panel.play(std::nullopt);
    for (int frame = 0; frame < 40; ++frame) {
        panel.tick();
        send();
    }
    panel.unload_scenario();
    panel.set({{65, 2500.0}, {74, 12345.0}}, {});
    send();
    panel.draw_between_updates();
    send();
    panel.set({}, {{"collextive", 1}});
    panel.cycle(3);
    send();
    panel.click("ZEL2_Landing_Gear", 90, 330);
    panel.cycle(1);
    send();
    panel.recreate("ZEL2_VSI");
    send();
    panel.restart(std::nullopt);
    send();
    panel.cycle(2);
    send();
    // Nothing changed: a frame of nothing.
    std::string idle = stream.next_frame(panel);
    json message = json::parse(idle.substr(8, read_u32(idle, 4)));
    EXPECT_TRUE(message["changes"].is_null());
    EXPECT_TRUE(message["pictures"].empty());
    EXPECT_LT(changed_frame_bytes / (step - 1), full_frame_bytes / 4) << "changed-only frames are a fraction of a full one";
}

TEST(live_stream, changes_between_values_turn_one_into_the_other)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1", "1"},
        {"1", "2"},
        {"1", "\"nan\""},
        {"[1, 2, 3]", "[2, 3, 4, 5]"},     // a window slid by one, two appended
        {"[1, 2, 3]", "[3]"},              // dropped from the front only
        {"[1, 2, 3]", "[1, 9, 3]"},        // one item changed in place
        {"[1, 2, 3]", "[1, 2]"},           // cut from the end
        {"[1, 2]", "[1, 2, 3]"},           // appended
        {"[1, 2]", "[7, 8]"},              // every item: the array
        {"[]", "[1]"},
        {"[1]", "[]"},
        {"[{\"a\": 1}, {\"a\": 2}]", "[{\"a\": 1}, {\"a\": 3, \"b\": null}]"},
        {"{\"a\": 1, \"b\": 2}", "{\"a\": 1}"},                      // a key removed
        {"{\"a\": 1}", "{\"a\": {\"b\": [1]}}"},                     // a type changed
        {"{\"__proto__\": 1, \"x\": [1]}", "{\"__proto__\": 2, \"x\": [1]}"},
        {"{\"a\": [1, 2, 3, 4]}", "{\"a\": [3, 4, 5], \"c\": true}"},
        {"[1, 1, 1]", "[1, 1, 1, 1]"},
    };
    for (const auto& [from, to] : cases) {
        json before = json::parse(from);
        json after = json::parse(to);
        json change = bench::state_change(before, after);
        EXPECT_EQ(change.is_null(), before == after) << from << " -> " << to;
        EXPECT_EQ(bench::apply_state_change(before, change), after) << from << " -> " << to << " by " << change.dump();
    }
    // A slid window is sent as what slid, not as the whole window.
    json window = json::array();
    for (int i = 0; i < 100; ++i) {
        window.push_back({{"frame", i}, {"text", std::string(40, 'x')}});
    }
    json slid(window.begin() + 3, window.end());
    slid.push_back({{"frame", 100}});
    EXPECT_EQ(bench::state_change(window, slid), json({{"<", 3}, {"+", json::array({{{"frame", 100}}})}}));
}

TEST(live_stream, a_change_by_hand_is_drawn_between_updates_while_playing_and_not_while_paused)
{
    standin::panel_host::get().reset();
    test_support::scratch_directory scratch;
    bench::sound_library_switch sound({});
    bench::live_panel panel(bench::default_panel_layout(), test_support::module_file("ZEL2_VSI").parent_path(), sound);
    const size_t altimeter = panel.gauge_index("ZEL2_Altimeter", "test");
    auto needle = [&] { return panel.state()["gauges"][altimeter]["elements"][5]["values"]; };
    panel.cycle(2);
    const json start = needle();
    const int frames = panel.state()["frames"];

    // Paused: the value waits for a draw asked for.
    panel.set({{74, 500.0}}, {});
    EXPECT_FALSE(panel.draw_wanted());
    panel.draw_between_updates();
    EXPECT_EQ(needle(), start);
    panel.service("", PANEL_SERVICE_PRE_DRAW);
    const json after_one_draw = needle();
    EXPECT_NE(after_one_draw, start);

    // Playing: drawn at the next draw, with no update between.
    panel.play(std::nullopt);
    panel.set({{74, 700.0}}, {});
    EXPECT_TRUE(panel.draw_wanted());
    const uint64_t version = panel.picture_version(altimeter);
    panel.draw_between_updates();
    EXPECT_FALSE(panel.draw_wanted());
    EXPECT_NE(needle(), after_one_draw);
    EXPECT_GT(panel.picture_version(altimeter), version);
    EXPECT_EQ(panel.state()["frames"], frames) << "a draw is not an update";
    // Once drawn, the next draw waits for the next change.
    const uint64_t serial = panel.serial();
    panel.draw_between_updates();
    EXPECT_EQ(panel.serial(), serial);
}

}  // namespace
