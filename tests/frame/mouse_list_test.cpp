// Mouse lists: parent, optional tooltip, the areas, end of parent, end of list.
#include "gauge_expectations.h"
#include "gauge_definition.h"
#include "test_support.h"

using namespace test_support;

namespace {

class every_mouse_list : public host_test, public ::testing::WithParamInterface<std::string> {};

// Checks what the records around the areas have in common: no box, cursor, click flags or key
// event. The action and the tooltip arguments differ by kind, so they are left to the caller.
void expect_plain_record(const MOUSERECT& record, int32_t kind)
{
    EXPECT_EQ(record.record_kind, kind);
    EXPECT_EQ(record.box.x, 0);
    EXPECT_EQ(record.box.y, 0);
    EXPECT_EQ(record.box.width, 0);
    EXPECT_EQ(record.box.height, 0);
    EXPECT_EQ(record.cursor, CURSOR_NONE);
    EXPECT_EQ(record.click_flags, 0u);
    EXPECT_EQ(record.key_event, 0u);
}

TEST_P(every_mouse_list, follows_the_record_order_with_the_declared_areas)
{
    standin::gauge_module module(module_file(GetParam()));
    const auto records = standin::mouse_records(module.header());
    const gauge_expectation* expectation = expectation_for(GetParam());
    ASSERT_NE(expectation, nullptr) << missing_expectation(GetParam());
    const gauge_expectation& expected = *expectation;
    // An empty tooltip in the row means that the record is absent, not that it is present with
    // empty text.
    const size_t tooltip_records = expected.tooltip.empty() ? 0 : 1;
    // Three records are always expected: the parent and the two end marks. A gauge with a tooltip
    // and two areas therefore has 3 + 1 + 2 = 6.
    ASSERT_EQ(records.size(), 3 + tooltip_records + expected.areas.size());

    expect_plain_record(*records[0], MOUSE_RECORD_PARENT);
    EXPECT_EQ(records[0]->action.handler, nullptr);
    // This is the index of the first area: 1 straight after the parent, or 2 when a tooltip record
    // comes between them.
    size_t next = 1;
    if (tooltip_records == 1) {
        expect_plain_record(*records[1], MOUSE_RECORD_TOOLTIP);
        EXPECT_STREQ(records[1]->action.tooltip_text, expected.tooltip.c_str());
        ASSERT_NE(records[1]->tooltip_args, nullptr);
        // The tooltip takes no arguments, but its list must still exist, and its first entry has
        // kind 0.
        EXPECT_EQ(records[1]->tooltip_args[0].kind, 0);
        next = 2;
    }
    // Areas are compared by position, so the order in the row must be the order in the module.
    for (const expected_area& area : expected.areas) {
        const MOUSERECT& record = *records[next++];
        EXPECT_EQ(record.record_kind, MOUSE_RECORD_CHILD);
        EXPECT_EQ(record.box.x, area.box.x);
        EXPECT_EQ(record.box.y, area.box.y);
        EXPECT_EQ(record.box.width, area.box.width);
        EXPECT_EQ(record.box.height, area.box.height);
        EXPECT_EQ(record.cursor, area.cursor);
        EXPECT_EQ(record.click_flags, 0x20000000u);
        EXPECT_EQ(record.key_event, 0u);
        EXPECT_NE(record.action.handler, nullptr);
    }
    // After the loop next stands just past the last area, where the two end marks follow in this
    // order.
    expect_plain_record(*records[next], MOUSE_RECORD_END_OF_PARENT);
    expect_plain_record(*records[next + 1], MOUSE_RECORD_END_OF_LIST);
}

TEST_P(every_mouse_list, every_handler_returns_zero)
{
    // The sound library, an update and a draw come first, so the handlers run in a gauge that is
    // already working.
    scratch.place_sound_library();
    running_gauge running(module_file(GetParam()));
    running.gauge.update();
    running.gauge.draw();
    for (const MOUSERECT* record : standin::mouse_records(running.module.header())) {
        if (record->record_kind == MOUSE_RECORD_CHILD) {
            // One pixel in from the corner of the box, in the same coordinates as the box itself.
            PIXPOINT point{record->box.x + 1, record->box.y + 1};
            EXPECT_EQ(record->action.handler(&point, MOUSE_LEFT_SINGLE), 0);
            // The second call meets whatever state the first one left, so a handler that switches
            // something is run in both directions.
            EXPECT_EQ(record->action.handler(&point, MOUSE_LEFT_SINGLE), 0);
        }
    }
    running.gauge.kill();
}

INSTANTIATE_TEST_SUITE_P(built, every_mouse_list, ::testing::ValuesIn(built_gauges()),
                         [](const auto& test_info) { return test_info.param; });

TEST(ignore_click, does_nothing_and_returns_zero)
{
    PIXPOINT point{3, 4};
    EXPECT_EQ(ignore_click(&point, MOUSE_LEFT_SINGLE), 0);
    // A null point must be accepted, so the handler may not read through its argument.
    EXPECT_EQ(ignore_click(nullptr, 0), 0);
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
}

}  // namespace
