// The element records of the three navigation gauges against their tables:
// positions, pivots, draw flags, sources, calibration points, and the string,
// sprite and moving image values the host reads.
#include "declared_elements.h"
#include "test_support.h"


using namespace test_support;

namespace {

// Compares the element records built into the three navigation modules with tables written out
// here. Each test loads a module without creating a gauge instance, walks the chain from the
// module's header and hands it to a shared check for the common fields. Fields that belong to
// strings, sprites and moving images are then read by casting the record at a known chain
// position. The order of the rows is therefore part of what is checked.
constexpr PIXPOINT none = {0, 0};
constexpr PIXPOINT display_centre = {158, 166};
constexpr PIXPOINT dial_centre = {140, 140};

class navigation_records : public host_test {};

TEST_F(navigation_records, heading_and_course_indicator_chain)
{
    standin::gauge_module module(module_file("ZEL2_RMI"));
    const auto chain = standin::element_chain(module.header());
    // A calibration point is an x, a y and the value at which the needle points there. With the
    // centre at (158, 166), the card's point (264, 166) lies straight to the right for 0, and (55,
    // 166) straight to the left for 180, half a turn on.
    expect_declared_chain(
        chain, {
                   {ELEMENT_TYPE_STATIC_IMAGE, 0x1400, none, none, DRAW_FLAGS_PLAIN},
                   {ELEMENT_TYPE_NEEDLE, 0x1600, display_centre, {103, 103}, DRAW_FLAGS_FILTERED, 0,
                    {{264, 166, 0}, {55, 166, 180}}},
                   {ELEMENT_TYPE_STRING, -1, {227, 41}, none, DRAW_FLAGS_PLAIN},
                   {ELEMENT_TYPE_NEEDLE, 0x1500, display_centre, {103, 103}, DRAW_FLAGS_FILTERED, 0,
                    {{234, 166, 0}, {85, 166, 180}}},
                   {ELEMENT_TYPE_NEEDLE, 0x1800, display_centre, {103, 103}, DRAW_FLAGS_FILTERED, 0,
                    {{259, 166, 0}, {54, 166, 180}}},
                   {ELEMENT_TYPE_SPRITE, 0x100, none, {157, 165}, DRAW_FLAGS_FILTERED},
                   {ELEMENT_TYPE_STRING, -1, {38, 47}, none, DRAW_FLAGS_PLAIN},
                   {ELEMENT_TYPE_ICON, 0x1200, {39, 52}, none, DRAW_FLAGS_FILTERED, 0, {}, 2},
                   {ELEMENT_TYPE_NEEDLE, 0x2000, display_centre, {115, 115}, DRAW_FLAGS_FILTERED, 0,
                    {{265, 166, 0}, {54, 166, 180}}},
               });
    // Fatal on purpose: the code below indexes the chain up to position 6 and would read past the
    // end of a shorter one.
    ASSERT_EQ(chain.size(), 9u);

    struct declared_string {
        size_t element;
        int32_t token;
        int32_t width;
        int32_t height;
    };
    for (const declared_string& row : {declared_string{2, 854, 78, 28}, declared_string{6, 31, 267, 28}}) {
        SCOPED_TRACE("string element " + std::to_string(row.element));
        const auto& text = *reinterpret_cast<const ELEMENT_STRING*>(chain[row.element]);
        EXPECT_EQ(text.source[0].token, row.token);
        // A string has three source slots. Only the first is in use here, and token 0 marks the
        // other two as empty.
        EXPECT_EQ(text.source[1].token, 0);
        EXPECT_EQ(text.source[2].token, 0);
        EXPECT_EQ(text.box_width, row.width);
        EXPECT_EQ(text.box_height, row.height);
        EXPECT_EQ(text.text_colour, 0xEFEFEFu);
        EXPECT_EQ(text.background_colour, 0x000000u);
        EXPECT_EQ(text.highlight_colour, 0x000000u);
        EXPECT_STREQ(text.font_face, "Arial");
        EXPECT_EQ(text.font_weight, 700);
        EXPECT_EQ(text.charset, 1);
        EXPECT_EQ(text.layout, 0x4240u);
        // The formatter's address depends on where the module is loaded, so only its presence can
        // be checked. The same holds for the sprite and strip callbacks below.
        EXPECT_NE(text.formatter, nullptr);
    }

    const auto& bar = *reinterpret_cast<const ELEMENT_SPRITE*>(chain[5]);
    EXPECT_EQ(bar.source_x.token, 40);
    // Compared exactly with the rounded decimal. Writing -60.0 / 127 here would fail, since the
    // full quotient goes on as -0.472440944881889...
    EXPECT_EQ(bar.scale_x, -0.47244094488189) << "-60/127 to 14 decimal places";
    EXPECT_EQ(bar.source_y.token, 0);
    EXPECT_EQ(bar.scale_y, 0.0);
    EXPECT_EQ(bar.source_rotation.token, 0);
    EXPECT_EQ(bar.scale_rotation, -1.0);
    EXPECT_EQ(bar.texture_scale_x, 1.0f);
    EXPECT_EQ(bar.texture_scale_y, 1.0f);
    EXPECT_NE(bar.callback_x, nullptr);
    EXPECT_NE(bar.callback_y, nullptr);
    EXPECT_NE(bar.callback_rotation, nullptr);
}

TEST_F(navigation_records, compass_chain_and_strip_range)
{
    standin::gauge_module module(module_file("ZEL2_Compass"));
    const auto chain = standin::element_chain(module.header());
    expect_declared_chain(chain, {
                                     {ELEMENT_TYPE_STATIC_IMAGE, 0x1300, none, none, DRAW_FLAGS_PLAIN},
                                     {ELEMENT_TYPE_MOVING_IMAGE, 0x100, {49, 55}, none, DRAW_FLAGS_FILTERED},
                                 });
    // Position 1 is read as a moving image below, so a shorter chain has to stop the test here.
    ASSERT_EQ(chain.size(), 2u);
    const auto& strip = *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(chain[1]);
    EXPECT_EQ(strip.source_x.token, 83);
    // The range is 376 wide, 8 beyond a full circle at both ends. Equal vertical limits further
    // down keep the strip from moving up or down.
    EXPECT_EQ(strip.min_x, -8.0);
    EXPECT_EQ(strip.max_x, 368.0);
    EXPECT_EQ(strip.source_y.token, 0);
    EXPECT_EQ(strip.min_y, 0.0);
    EXPECT_EQ(strip.max_y, 0.0);
    EXPECT_NE(strip.callback_x, nullptr);
    EXPECT_NE(strip.callback_y, nullptr);
}

TEST_F(navigation_records, clock_chain)
{
    standin::gauge_module module(module_file("ZEL2_Clock"));
    // The points stand a quarter turn apart around (140, 140): above, right, below, left. The hour
    // hand counts seconds, so 10800 is three hours; the minute hand's quarter is 900 seconds and
    // the second hand's 15. Only the second hand names a source token, 5; the other two rows have
    // 0 there.
    expect_declared_chain(standin::element_chain(module.header()),
                          {
                              {ELEMENT_TYPE_STATIC_IMAGE, 0x1400, none, none, DRAW_FLAGS_FILTERED},
                              {ELEMENT_TYPE_NEEDLE, 0x1500, dial_centre, {12, 13}, DRAW_FLAGS_PLAIN, 0,
                               {{140, 44, 0}, {235, 140, 10800}, {140, 236, 21600}, {47, 140, 32400}}},
                              {ELEMENT_TYPE_NEEDLE, 0x1600, dial_centre, {11, 13}, DRAW_FLAGS_PLAIN, 0,
                               {{141, 45, 0}, {235, 140, 900}, {140, 235, 1800}, {47, 140, 2700}}},
                              {ELEMENT_TYPE_NEEDLE, 0x1700, dial_centre, {8, 10}, DRAW_FLAGS_PLAIN, 5,
                               {{141, 44, 0}, {235, 140, 15}, {140, 235, 30}, {47, 139, 45}}},
                          });
}

}  // namespace
