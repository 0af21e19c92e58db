// The service callback template, seen through the probe gauge whose icon
// shows a state word that clicks raise.
#include "test_support.h"

using namespace test_support;

namespace {

// These are positions in the probe's element chain, and a change to the order of its elements has
// to be repeated here.
constexpr size_t icon = 2;
constexpr size_t strip = 3;
constexpr size_t text = 5;

class service_lifecycle : public host_test {
protected:
    std::filesystem::path probe = fixture_file("frame_probe");

    // Reading the value takes a draw, so a call to this is never neutral: the first one after a
    // module load also sets off the reset.
    static double clicks_shown(standin::gauge_instance& gauge)
    {
        gauge.draw();
        return gauge.element(icon).values.at(0);
    }
};

TEST_F(service_lifecycle, first_draw_resets_state_words_once_per_module_load)
{
    // The module is declared outside the block so that it stays loaded, with its globals intact,
    // when the first gauge is gone.
    standin::gauge_module module(probe);
    {
        standin::gauge_instance gauge(module);
        gauge.install();
        gauge.initialize();
        // Two clicks raise the word to 2, the first draw puts it back to 0, and the click after
        // that makes it 1, where it stays for further draws.
        gauge.click(1, 1);
        gauge.click(1, 1);
        EXPECT_EQ(host().read_named("probe_clicks"), 2u);
        EXPECT_EQ(clicks_shown(gauge), 0.0) << "the first draw resets before the callbacks run";
        gauge.click(1, 1);
        EXPECT_EQ(clicks_shown(gauge), 1.0) << "later draws change nothing";
        EXPECT_EQ(clicks_shown(gauge), 1.0);
        gauge.kill();
    }
    standin::gauge_instance again(module);
    again.install();
    again.initialize();
    again.click(1, 1);
    // The first gauge left the word at 1 and this one's click adds another. A second reset would
    // have shown 0.
    EXPECT_EQ(clicks_shown(again), 2.0) << "a gauge created again keeps its words and gets no second reset";
    again.kill();
}

TEST_F(service_lifecycle, reloading_the_module_starts_from_zero_with_a_new_reset)
{
    {
        // The module belongs to this object, so the end of the block unloads it together with its
        // globals.
        running_gauge first(probe);
        first.gauge.click(1, 1);
        EXPECT_EQ(clicks_shown(first.gauge), 0.0);
        // This leaves the word at 1, so the 0 read after the reload can only come from fresh
        // globals.
        first.gauge.click(1, 1);
        first.gauge.kill();
    }
    running_gauge second(probe);
    EXPECT_EQ(host().read_named("probe_clicks"), 0u);
    second.gauge.click(1, 1);
    // The click had raised the word to 1 before this first draw, so 0 shows that the new load has
    // a reset of its own.
    EXPECT_EQ(clicks_shown(second.gauge), 0.0);
    second.gauge.kill();
}

TEST_F(service_lifecycle, update_refreshes_variables_before_its_logic_and_elements_refresh_their_own)
{
    running_gauge running(probe);
    // Each variable takes a different path. The strip's first value is its own source, variable 2,
    // while 2.5 from variable 1 arrives only through an update.
    host().set_variable(1, 2.5);
    host().set_variable(2, 7.25);
    host().set_variable(3, 30.015);
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(strip).values.at(0), 7.25) << "the element's own source is refreshed at draw";
    EXPECT_EQ(running.gauge.element(strip).values.at(1), 0.0) << "no update has run yet";
    running.gauge.update();
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(strip).values.at(1), 2.5);
    // As a float 30.015 becomes about 30.014999, so two decimals give 30.01 and not 30.02.
    EXPECT_EQ(running.gauge.element(text).text, "30.01") << "narrowed to 32 bits before formatting";
    EXPECT_EQ(running.gauge.element(text).values.at(0), 0.0);
    running.gauge.kill();
}

TEST_F(service_lifecycle, ignored_ids_do_not_count_as_the_first_draw)
{
    running_gauge running(probe);
    // The click puts the word at 1 before the ignored ids run. If one of them used up the first
    // draw without a reset, the draw below would show 1.
    running.gauge.click(1, 1);
    for (int32_t id : {0, 1, 3, 5, 7, 8, 9, 11, 13, -10}) {
        running.gauge.service(id);
    }
    EXPECT_EQ(clicks_shown(running.gauge), 0.0);
    running.gauge.kill();
}

TEST_F(service_lifecycle, install_publishes_and_kill_withdraws_after_the_sound_teardown)
{
    // The library has to be there for the kill to have something to terminate, which is counted
    // below.
    scratch.place_sound_library();
    standin::gauge_module module(probe);
    standin::gauge_instance gauge(module);
    EXPECT_FALSE(host().read_named("probe_clicks").has_value());
    gauge.install();
    ASSERT_TRUE(host().read_named("probe_clicks").has_value());
    // The write goes in through the published name and the click adds one inside the module. The
    // sum of 42 shows that both use the same storage.
    EXPECT_TRUE(host().write_named("probe_clicks", 41));
    gauge.click(1, 1);
    EXPECT_EQ(host().read_named("probe_clicks"), 42u) << "another party's write reaches the module's word";
    gauge.initialize();
    gauge.kill();
    EXPECT_FALSE(host().read_named("probe_clicks").has_value());
    EXPECT_EQ(standin::panel_host::sound_ledger().terminate_calls, 1);
    // A name still registered after the kill would refer to a word that disappears when the module
    // is unloaded.
    EXPECT_TRUE(module.registered_names().empty());
}

TEST_F(service_lifecycle, a_click_reports_area_cursor_tooltip_and_key_events)
{
    running_gauge running(probe);
    // The point (3, 3) lies in the probe's first area. The point (15, 3) used further down lies
    // outside it, so it must find no area and send nothing.
    standin::click_result inside = running.gauge.click(3, 3);
    EXPECT_EQ(inside.hit.area_index, 0);
    EXPECT_EQ(inside.hit.cursor, CURSOR_HAND);
    EXPECT_EQ(inside.hit.tooltip, "Probe");
    ASSERT_EQ(inside.key_events.size(), 1u);
    EXPECT_EQ(inside.key_events[0].key_event, 70001u);
    EXPECT_EQ(inside.key_events[0].value, 0u);
    standin::click_result outside = running.gauge.click(15, 3);
    EXPECT_EQ(outside.hit.area, nullptr);
    EXPECT_TRUE(outside.key_events.empty());
    running.gauge.kill();
}

TEST_F(service_lifecycle, two_modules_loaded_together_keep_their_state_apart)
{
    running_gauge a(probe);
    // The first draw comes before the clicks so that its reset is already over and the count of 2
    // remains.
    a.gauge.draw();
    a.gauge.click(1, 1);
    a.gauge.click(1, 1);
    // A second copy of the file is a second module with its own globals.
    std::filesystem::copy_file(probe, scratch.path() / "frame_probe_copy.gau");
    running_gauge b(scratch.path() / "frame_probe_copy.gau");
    b.gauge.draw();
    // If the copies shared their globals, the first draw of b would have reset this count to 0.
    EXPECT_EQ(clicks_shown(a.gauge), 2.0);
    EXPECT_EQ(clicks_shown(b.gauge), 0.0);
    b.gauge.kill();
    a.gauge.kill();
}

}  // namespace
