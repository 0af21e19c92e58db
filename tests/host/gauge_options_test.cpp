// A gauge's text buffers as its options make them, and the presses that
// reach every mouse area.
#include "test_support.h"

using namespace test_support;

namespace {

// Drives gauges built from fixture modules and checks how their options shape the text buffer,
// what draw_elements does without the rest of a draw, and what a press on a mouse area reports. A
// test loads a module, builds an instance on it, sets host variables by token, draws, and then
// reads the recorded element states. Variables have to be set before the draw that is meant to
// show them.
class gauge_options : public host_test {};

// Finds the first string element by its kind, so the tests need not know its place in the chain.
// The result refers into the gauge's own list, and callers fetch it again after each draw. A gauge
// without a string throws, which ends the test with a clear message.
const standin::element_state& string_of(const standin::gauge_instance& gauge)
{
    for (const standin::element_state& state : gauge.elements()) {
        if (state.kind == ELEMENT_TYPE_STRING) {
            return state;
        }
    }
    throw std::runtime_error("the gauge has no string");
}

TEST_F(gauge_options, the_text_buffer_and_its_guards_are_as_large_as_asked)
{
    struct text_case {
        const char* fixture;
        uint32_t buffer;
        size_t guards;
        double value;           // of token 3, the string's source
        const char* text;       // what the host reads back, within the buffer
        size_t overrun;         // bytes past the buffer, as the guards tell
    };
    const text_case cases[] = {
        // A bounded formatter keeps to any buffer.
        {"frame_probe", 64, 16, 123456.789, "123456.79", 0},
        {"frame_probe", 8, 16, 123456.789, "123456.", 0},
        // An unbounded one writes "1.000000" and its terminator: one byte past 8.
        {"broken_formatter_overrun", 8, 16, 1.0, "1.000000", 1},
        // 28 characters and the terminator: wide guards measure all of it.
        {"broken_formatter_overrun", 8, 4096, 1e20, "10000000", 21},
        {"broken_formatter_overrun", 64, 16, 1e20, "100000000000000000000.000000", 0},
    };
    // The expected overrun is the length plus the terminator minus the buffer: 1e20 prints 28
    // characters, so 29 - 8 = 21 bytes. Guards of 16 bytes could not hold that many, hence the
    // 4096 in that row.
    for (const text_case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ", " + std::to_string(c.buffer) + "-byte buffer");
        host().reset();
        standin::gauge_module module(fixture_file(c.fixture));
        // Declared after the module, so the gauge is destroyed first, while the module it was
        // built on still exists.
        standin::gauge_instance gauge(module, {.text_buffer_size = c.buffer, .text_guard_size = c.guards});
        host().set_variable(3, c.value);
        gauge.draw();
        const standin::element_state& text = string_of(gauge);
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.text_overrun_bytes, c.overrun);
        EXPECT_EQ(text.text_overran, c.overrun != 0);
    }
}

TEST_F(gauge_options, a_new_buffer_size_holds_for_the_draws_that_follow)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    EXPECT_EQ(gauge.options().text_buffer_size, standin::host_text_buffer_size);
    EXPECT_EQ(gauge.options().text_guard_size, standin::host_text_guard_size);
    host().set_variable(3, 123456.789);
    // Four bytes hold three characters and the terminator, so "123456.79" is cut to "123". Both
    // ways of drawing have to respect the new size without the gauge being built again.
    gauge.set_text_buffer_size(4);
    gauge.draw_elements();
    EXPECT_EQ(string_of(gauge).text, "123");
    gauge.draw();
    EXPECT_EQ(string_of(gauge).text, "123");
}

TEST_F(gauge_options, draw_elements_runs_the_callbacks_without_the_pre_draw_service)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    host().set_variable(2, 7.0);
    // No full draw has run before this, so the 7.0 can only have come from a source refresh made
    // by draw_elements itself.
    gauge.draw_elements();
    ASSERT_EQ(gauge.elements().size(), gauge.chain().size());
    EXPECT_EQ(gauge.element(1).values, std::vector<double>{7.0}) << "the needle passes its refreshed source through";
}

TEST_F(gauge_options, pressing_an_area_calls_its_handler_at_its_centre)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    ASSERT_EQ(gauge.child_areas().size(), 1u);
    standin::click_result pressed = gauge.click_area(0);
    EXPECT_EQ(pressed.hit.area, gauge.child_areas()[0]);
    EXPECT_EQ(pressed.hit.area_index, 0);
    EXPECT_EQ(pressed.hit.cursor, CURSOR_HAND);
    EXPECT_EQ(pressed.hit.tooltip, "Probe");
    ASSERT_EQ(pressed.key_events.size(), 1u);
    EXPECT_EQ(pressed.key_events[0].key_event, 70001u);
    // With one area, index 0 is the last valid one; an index equal to the count has to throw and
    // not press something else.
    EXPECT_THROW(gauge.click_area(1), std::out_of_range);
}

}  // namespace
