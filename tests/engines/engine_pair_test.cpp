// The thrust and exhaust gas temperature pairs: four modules from two
// definitions, each module with its own name, token, bitmap ids, tooltip and
// cursor, every needle value the host's own.
#include "declared_elements.h"
#include "test_support.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

using namespace test_support;

namespace {

// Tests four engine gauge modules against one table of expected values. Each row feeds the tests
// of the declared element chain, the mouse behaviour and the needle value, and the rows are joined
// in pairs to test two modules loaded at once. The needle tests set a token on the host, draw, and
// read the value back from element 1, since a needle takes its value at the draw.
struct engine_gauge {
    const char* name;
    int32_t token;
    int32_t face_id;
    int32_t hub_id;
    PIXPOINT needle_position;
    PIXPOINT hub_position;
    std::vector<declared_point> calibration;
    const char* tooltip;  // empty: no tooltip and no mouse area
    int32_t cursor;
};

// The last figure of each row is the scale value, 0 to 8000 here and 514 to 1600 below. The tables
// must stay above the gauges, which copy them while the file's globals are initialised from top to
// bottom.
const std::vector<declared_point> thrust_table = {{124, 27, 0}, {198, 196, 4000}, {29, 130, 8000}};
const std::vector<declared_point> egt_table = {{217, 85, 514}, {212, 194, 890}, {64, 204, 1600}};

const engine_gauge thrust_left = {"ZEL2_Thrust_L", 633, 0x1200, 0x1300, {125, 125}, {106, 106}, thrust_table, "",
                                  CURSOR_NONE};
const engine_gauge thrust_right = {"ZEL2_Thrust_R", 652, 0x1200, 0x1300, {125, 125}, {106, 106}, thrust_table, "",
                                   CURSOR_NONE};
// Each module numbers its own bitmaps: 0x1300 is the left hub and the right face.
const engine_gauge egt_left = {"ZEL2_EGT_L", 567, 0x1200, 0x1300, {128, 128}, {105, 109}, egt_table, "EGT left",
                               CURSOR_UP_ARROW};
const engine_gauge egt_right = {"ZEL2_EGT_R", 577, 0x1300, 0x1400, {128, 128}, {105, 109}, egt_table, "EGT right",
                                CURSOR_HAND};

// Holds copies of the four rows, so it has to come after them.
const engine_gauge all_engine_gauges[] = {thrust_left, thrust_right, egt_left, egt_right};

// GoogleTest finds this through the namespace of engine_gauge and names the gauge in a failure
// instead of dumping its bytes.
void PrintTo(const engine_gauge& gauge, std::ostream* out)
{
    *out << gauge.name;
}

class engine_gauges : public host_test, public ::testing::WithParamInterface<engine_gauge> {};

TEST_P(engine_gauges, declare_their_own_row_of_the_element_table)
{
    const engine_gauge& expected = GetParam();
    standin::gauge_module module(module_file(expected.name));
    EXPECT_EQ(module.gauge_name(), expected.name);
    // The order is part of the check: face, needle, hub. The later tests rely on it when they read
    // the needle as element 1 and the bitmaps as elements 0 and 2.
    expect_declared_chain(
        standin::element_chain(module.header()),
        {
            {ELEMENT_TYPE_STATIC_IMAGE, expected.face_id, {0, 0}, {0, 0}, DRAW_FLAGS_FILTERED},
            {ELEMENT_TYPE_NEEDLE, 0x1100, expected.needle_position, {7, 9}, DRAW_FLAGS_PLAIN, expected.token,
             expected.calibration},
            {ELEMENT_TYPE_STATIC_IMAGE, expected.hub_id, expected.hub_position, {0, 0}, DRAW_FLAGS_PLAIN},
        });
}

TEST_P(engine_gauges, show_their_tooltip_and_cursor_over_the_whole_face_and_ignore_clicks)
{
    const engine_gauge& expected = GetParam();
    running_gauge running(module_file(expected.name));
    host().set_variable(expected.token, 1234);
    running.gauge.update();
    running.gauge.draw();
    // Points at the corners, in the middle and near an edge show that one area covers the face, or
    // for the thrust gauges that none does.
    for (PIXPOINT point : {PIXPOINT{0, 0}, PIXPOINT{125, 125}, PIXPOINT{251, 251}, PIXPOINT{10, 240}}) {
        SCOPED_TRACE(std::to_string(point.x) + ", " + std::to_string(point.y));
        const standin::mouse_hit hit = running.gauge.hit_test(point.x, point.y);
        EXPECT_EQ(hit.tooltip, expected.tooltip);
        EXPECT_EQ(hit.cursor, expected.cursor);
        // A gauge without a tooltip must have no mouse area at all, not merely one with an empty
        // text.
        EXPECT_EQ(hit.area == nullptr, std::string(expected.tooltip).empty());
        const standin::click_result click = running.gauge.click(point.x, point.y);
        EXPECT_TRUE(click.key_events.empty());
        EXPECT_EQ(click.handler_result, 0);
    }
    // The needle takes its value at the draw, so without this second draw the check below would
    // only see the value from before the clicks.
    running.gauge.draw();
    EXPECT_EQ(running.gauge.element(1).values.at(0), 1234.0) << "clicks changed nothing";
    running.gauge.kill();
}

INSTANTIATE_TEST_SUITE_P(pairs, engine_gauges, ::testing::ValuesIn(all_engine_gauges));

// Every value reaches the host as it came: no scaling, limit or narrowing,
// on either side of the calibration table.
const double pass_through_values[] = {
    0, 4000, 8000, 514, 890, 1600, 3999.5, -1, -250, -8000, 8001, 12000.25, 1e9,
    0.1, 16777217, 1e-300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
};

class needle_pass_through : public host_test,
                            public ::testing::WithParamInterface<std::tuple<engine_gauge, double>> {};

TEST_P(needle_pass_through, hands_the_source_value_to_the_host_unchanged)
{
    const auto& [gauge, source] = GetParam();
    running_gauge running(module_file(gauge.name));
    host().set_variable(gauge.token, source);
    running.gauge.update();
    running.gauge.draw();
    // An exact comparison on purpose: a tolerance would hide a value that had passed through a
    // float.
    EXPECT_EQ(running.gauge.element(1).values.at(0), source) << gauge.name << " at " << source;
    EXPECT_EQ(host().looked_up_tokens(), std::vector<int32_t>{gauge.token})
        << "only the needle's own source is refreshed, and at the draw";
    running.gauge.kill();
}

// Four gauges with 18 values each give 72 cases.
INSTANTIATE_TEST_SUITE_P(values, needle_pass_through,
                         ::testing::Combine(::testing::ValuesIn(all_engine_gauges),
                                            ::testing::ValuesIn(pass_through_values)));

// NaN has its own test because the equality check above would fail even when it is passed on
// correctly.
TEST_F(host_test, a_needle_passes_a_value_that_is_not_a_number)
{
    running_gauge running(module_file("ZEL2_EGT_R"));
    host().set_variable(577, std::numeric_limits<double>::quiet_NaN());
    // Drawn with no update before it: the draw alone must fetch the value.
    running.gauge.draw();
    EXPECT_TRUE(std::isnan(running.gauge.element(1).values.at(0)));
    running.gauge.kill();
}

// Both modules of a pair at once: each reads its own token and nothing of
// the other's, and each keeps its own module state.
class pair_loaded_together : public host_test,
                             public ::testing::WithParamInterface<std::pair<engine_gauge, engine_gauge>> {};

TEST_P(pair_loaded_together, each_module_reads_its_own_token)
{
    const auto& [left, right] = GetParam();
    // Both modules are loaded before either is driven, so state shared between them would show in
    // the checks below.
    running_gauge left_gauge(module_file(left.name));
    running_gauge right_gauge(module_file(right.name));
    EXPECT_EQ(left_gauge.module.gauge_name(), left.name);
    EXPECT_EQ(right_gauge.module.gauge_name(), right.name);

    host().set_variable(left.token, 1111);
    host().set_variable(right.token, 7777);
    left_gauge.gauge.update();
    right_gauge.gauge.update();
    left_gauge.gauge.draw();
    right_gauge.gauge.draw();
    EXPECT_EQ(left_gauge.gauge.element(1).values.at(0), 1111.0);
    EXPECT_EQ(right_gauge.gauge.element(1).values.at(0), 7777.0);

    // Only the right token changes, yet both gauges are drawn again, so a left needle that
    // followed it would show -3.
    host().set_variable(right.token, -3);
    left_gauge.gauge.draw();
    right_gauge.gauge.draw();
    EXPECT_EQ(left_gauge.gauge.element(1).values.at(0), 1111.0) << "the left needle ignores the right token";
    EXPECT_EQ(right_gauge.gauge.element(1).values.at(0), -3.0);

    // In the exhaust gas pair 0x1300 is the hub on the left and the face on the right, so a mix-up
    // between the modules would show here.
    EXPECT_EQ(left_gauge.gauge.element(0).bitmap_id, left.face_id);
    EXPECT_EQ(right_gauge.gauge.element(0).bitmap_id, right.face_id);
    EXPECT_EQ(left_gauge.gauge.element(2).bitmap_id, left.hub_id);
    EXPECT_EQ(right_gauge.gauge.element(2).bitmap_id, right.hub_id);
    EXPECT_EQ(left_gauge.gauge.hit_test(5, 5).tooltip, left.tooltip);
    EXPECT_EQ(right_gauge.gauge.hit_test(5, 5).tooltip, right.tooltip);
    right_gauge.gauge.kill();
    left_gauge.gauge.kill();
}

INSTANTIATE_TEST_SUITE_P(pairs, pair_loaded_together,
                         ::testing::Values(std::make_pair(thrust_left, thrust_right),
                                           std::make_pair(egt_left, egt_right)));

}  // namespace
