// The collective lever display: the word published as "collextive" is the
// grip's frame; another party shows the grip, a click or the first draw
// hides it, and the name lives from install to kill.
#include "declared_elements.h"
#include "test_support.h"

#include <cstdint>
#include <utility>

using namespace test_support;

namespace {

// Index in the element chain: the background comes first, at 0.
constexpr size_t grip = 1;
const char* const published_name = "collextive";
// The middle of the mouse area and its two extreme corners. The area starts at 54, 48 and spans 56
// by 103, so its last pixel is 54 + 56 - 1 = 109 across and 48 + 103 - 1 = 150 down.
const PIXPOINT grip_points[] = {{80, 100}, {54, 48}, {109, 150}};
// The first four points lie one pixel outside the left, right, top and bottom edges in turn; the
// last two are well away from the area.
const PIXPOINT beside_grip[] = {{53, 100}, {110, 100}, {80, 47}, {80, 151}, {5, 5}, {147, 273}};

class collective : public host_test {
protected:
    // The module is declared before the gauge because the gauge is built from it, and members are
    // destroyed in reverse, so the gauge goes first. Nothing is installed here: several tests need
    // to look at the state before install or before the first draw.
    standin::gauge_module module{module_file("ZEL2_Collective")};
    standin::gauge_instance gauge{module};

    // Each call is a draw of its own, so calling it twice checks two draws in a row, and the first
    // call on a fresh gauge also sets off the first-draw reset.
    double grip_frame()
    {
        gauge.draw();
        return gauge.element(grip).values.at(0);
    }

    // Ends with a draw so that the first-draw reset is already used up. A 1 written after this
    // call therefore stays until a click clears it.
    void start()
    {
        gauge.install();
        gauge.initialize();
        gauge.update();
        gauge.draw();
    }
};

TEST_F(collective, declares_background_and_grip_icon)
{
    expect_declared_chain(standin::element_chain(module.header()),
                          {
                              {ELEMENT_TYPE_STATIC_IMAGE, 0x100, {0, 0}, {0, 0}, DRAW_FLAGS_PLAIN},
                              {ELEMENT_TYPE_ICON, 0x1100, {0, 0}, {0, 0}, DRAW_FLAGS_PLAIN, 0, {}, 2},
                          });
}

TEST_F(collective, install_publishes_the_word_under_its_name_with_type_19)
{
    EXPECT_TRUE(host().named_variables().empty());
    gauge.install();
    const auto named = host().named_variables();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "collextive") << "spelled as the other parties spell it";
    EXPECT_EQ(named[0].var_type, 19);
    EXPECT_EQ(named[0].value, 0u);
    EXPECT_EQ(host().calls().registrations, 1);
    gauge.initialize();
    gauge.update();
    gauge.draw();
    // The count is still 1 after a full round of initialise, update and draw.
    EXPECT_EQ(host().calls().registrations, 1) << "only install publishes";
    EXPECT_EQ(host().calls().unregistrations, 0);
    gauge.kill();
}

TEST_F(collective, nothing_shows_without_an_outside_writer)
{
    // The word has its reset value here and nobody writes to it, so the three rounds show that
    // neither updates nor draws raise the grip by themselves.
    start();
    for (int i = 0; i < 3; ++i) {
        gauge.update();
        EXPECT_EQ(grip_frame(), 0.0);
    }
    EXPECT_TRUE(host().key_events().empty());
    gauge.kill();
}

TEST_F(collective, an_outside_write_of_1_shows_the_grip_and_a_click_hides_it)
{
    start();
    ASSERT_TRUE(host().write_named(published_name, 1));
    EXPECT_EQ(grip_frame(), 1.0);
    EXPECT_EQ(grip_frame(), 1.0) << "later draws keep it";
    const standin::click_result click = gauge.click(grip_points[0].x, grip_points[0].y);
    EXPECT_EQ(click.handler_result, 0);
    EXPECT_TRUE(click.key_events.empty()) << "the click sends nothing";
    // Read before the next draw: the click itself clears the published word, and the frame drawn
    // afterwards merely follows it.
    EXPECT_EQ(host().read_named(published_name), 0u) << "others see the hidden grip through the name";
    EXPECT_EQ(grip_frame(), 0.0);
    gauge.kill();
}

TEST_F(collective, a_click_anywhere_in_the_area_hides_the_grip_and_beside_it_nothing_does)
{
    start();
    for (PIXPOINT point : beside_grip) {
        // Written anew for each point, so that a click that did hide the grip would fail at its
        // own point and not spoil the ones after it.
        ASSERT_TRUE(host().write_named(published_name, 1));
        const standin::click_result click = gauge.click(point.x, point.y);
        EXPECT_EQ(click.hit.area, nullptr) << point.x << ", " << point.y;
        EXPECT_EQ(grip_frame(), 1.0) << point.x << ", " << point.y;
    }
    for (PIXPOINT point : grip_points) {
        // The previous click left the word at 0; without this write the later points would pass
        // even if their clicks did nothing.
        ASSERT_TRUE(host().write_named(published_name, 1));
        gauge.click(point.x, point.y);
        EXPECT_EQ(grip_frame(), 0.0) << point.x << ", " << point.y;
    }
    gauge.kill();
}

TEST_F(collective, the_area_shows_the_hand_and_tooltip_whether_or_not_the_grip_is_shown)
{
    start();
    for (uint32_t shown : {0u, 1u}) {
        ASSERT_TRUE(host().write_named(published_name, shown));
        // Called for its draw alone, so that the hit tests run after the gauge has drawn the state
        // just written.
        grip_frame();
        for (PIXPOINT point : grip_points) {
            const standin::mouse_hit hit = gauge.hit_test(point.x, point.y);
            EXPECT_EQ(hit.cursor, CURSOR_HAND);
            EXPECT_EQ(hit.tooltip, "Hide collective");
        }
        const standin::mouse_hit beside = gauge.hit_test(beside_grip[0].x, beside_grip[0].y);
        EXPECT_EQ(beside.area, nullptr);
        EXPECT_TRUE(beside.tooltip.empty());
    }
    gauge.kill();
}

TEST_F(collective, a_write_before_the_first_draw_is_undone_by_its_reset)
{
    // The steps of start() are spelled out because its draw would come before the write. Here the
    // 1 is already in the word when the first draw resets it to 0.
    gauge.install();
    gauge.initialize();
    ASSERT_TRUE(host().write_named(published_name, 1));
    gauge.update();
    EXPECT_EQ(grip_frame(), 0.0);
    EXPECT_EQ(host().read_named(published_name), 0u);
    ASSERT_TRUE(host().write_named(published_name, 1));
    EXPECT_EQ(grip_frame(), 1.0) << "the reset happens at the first draw only";
    gauge.kill();
}

// The word is the frame, read unsigned and not limited to the two frames.
class collective_frame_values : public collective, public ::testing::WithParamInterface<std::pair<uint32_t, double>> {};

TEST_P(collective_frame_values, hand_the_word_to_the_host_as_an_unsigned_number)
{
    start();
    ASSERT_TRUE(host().write_named(published_name, GetParam().first));
    EXPECT_EQ(grip_frame(), GetParam().second);
    gauge.kill();
}

// The values from 0x80000000 up tell unsigned from signed: read as signed, that word would give
// -2147483648 and 0xFFFFFFFF would give -1. A double holds each of these numbers exactly, so plain
// equality is enough.
INSTANTIATE_TEST_SUITE_P(words, collective_frame_values,
                         ::testing::Values(std::make_pair(0u, 0.0), std::make_pair(1u, 1.0), std::make_pair(2u, 2.0),
                                           std::make_pair(0x7FFFFFFFu, 2147483647.0),
                                           std::make_pair(0x80000000u, 2147483648.0),
                                           std::make_pair(0xFFFFFFFFu, 4294967295.0)));

TEST_F(collective, kill_terminates_the_sounds_and_withdraws_the_name)
{
    // Placed before the gauge starts, since the library is looked for in the test's working
    // directory. The ledger must then show one terminate call after the kill.
    scratch.place_sound_library();
    start();
    gauge.kill();
    EXPECT_FALSE(host().read_named(published_name).has_value());
    EXPECT_FALSE(host().write_named(published_name, 1)) << "nobody can write the word after the kill";
    EXPECT_EQ(host().calls().unregistrations, 1);
    EXPECT_TRUE(module.registered_names().empty());
    EXPECT_EQ(standin::panel_host::sound_ledger().terminate_calls, 1);
}

TEST_F(collective, a_gauge_created_again_publishes_again_and_keeps_its_word)
{
    start();
    ASSERT_TRUE(host().write_named(published_name, 1));
    gauge.kill();
    // Built on the module that is still loaded, so the module's own data carries over from the
    // first gauge. That is why the word is still 1 after install, and why the first-draw reset,
    // already spent, does not clear it.
    standin::gauge_instance again(module);
    again.install();
    EXPECT_EQ(host().read_named(published_name), 1u);
    again.initialize();
    again.draw();
    EXPECT_EQ(again.element(grip).values.at(0), 1.0) << "no second first-draw reset in the same module load";
    again.kill();
    EXPECT_FALSE(host().read_named(published_name).has_value());
}

}  // namespace
