// The element records of the flight instruments as the host reads them:
// placement, pivots, draw flags, sources, calibration tables, strip ranges
// and the text window's parameters.
#include "test_support.h"

#include <cstring>
#include <string>
#include <vector>

using namespace test_support;

namespace {

struct placement {
    const char* gauge;
    size_t index;
    PIXPOINT position;
    PIXPOINT pivot;
    uint32_t draw_flags;
    // A source of 0 is checked, unlike -1: it states that the needle names no variable of its own.
    int32_t source_token;  // needles: the needle's own source; other kinds: -1, not checked here
};

void PrintTo(const placement& p, std::ostream* out)
{
    *out << p.gauge << " element " << p.index;
}

class flight_element_placement : public host_test, public ::testing::WithParamInterface<placement> {};

TEST_P(flight_element_placement, matches_the_instrument_table)
{
    const placement& p = GetParam();
    standin::gauge_module module(module_file(p.gauge));
    const auto chain = standin::element_chain(module.header());
    // Fatal, since the next line indexes the chain unchecked.
    ASSERT_LT(p.index, chain.size());
    const ELEMENT_HEADER& element = *chain[p.index];
    EXPECT_EQ(element.position.x, p.position.x);
    EXPECT_EQ(element.position.y, p.position.y);
    EXPECT_EQ(element.pivot.x, p.pivot.x);
    EXPECT_EQ(element.pivot.y, p.pivot.y);
    EXPECT_EQ(element.draw_flags, p.draw_flags);
    // Each element tested must point back at the header of the module it was loaded from.
    EXPECT_EQ(element.gauge, &module.header());
    if (p.source_token >= 0) {
        // The kind is settled before the cast, because reading another kind of record as a needle
        // would pick up unrelated bytes as its token.
        ASSERT_EQ(element.kind, ELEMENT_TYPE_NEEDLE);
        EXPECT_EQ(reinterpret_cast<const ELEMENT_NEEDLE&>(element).source.token, p.source_token);
    }
}

// Among the needles, the altimeter's alone names a variable, 74. Those with source 0 depend on
// their callbacks instead; the angle-of-attack and G-meter tests accordingly run an update before
// the draw when they feed a new value.
INSTANTIATE_TEST_SUITE_P(
    flight, flight_element_placement,
    ::testing::Values(placement{"ZEL2_Altimeter", 0, {0, 0}, {0, 0}, 0x4083, -1},
                      placement{"ZEL2_Altimeter", 1, {149, 145}, {0, 0}, 0x83, -1},
                      placement{"ZEL2_Altimeter", 2, {150, 97}, {0, 0}, 0x83, -1},
                      placement{"ZEL2_Altimeter", 3, {104, 108}, {0, 0}, 0x83, -1},
                      placement{"ZEL2_Altimeter", 4, {82, 108}, {0, 0}, 0x83, -1},
                      placement{"ZEL2_Altimeter", 5, {137, 124}, {11, 12}, 0x83, 74},
                      placement{"ZEL2_AOA", 0, {0, 0}, {0, 0}, 0x4083, -1},
                      placement{"ZEL2_AOA", 1, {140, 142}, {12, 15}, 0x83, 0},
                      placement{"ZEL2_G_Meter", 0, {0, 0}, {0, 0}, 0x4083, -1},
                      placement{"ZEL2_G_Meter", 1, {171, 171}, {8, 4}, 0x83, 0},
                      placement{"ZEL2_G_Meter", 2, {112, 110}, {0, 0}, 0x4083, -1},
                      placement{"ZEL2_VSI", 0, {0, 0}, {0, 0}, 0x4083, -1},
                      placement{"ZEL2_VSI", 1, {128, 120}, {27, 9}, 0x4083, 0}));

struct calibration {
    const char* gauge;
    size_t index;
    // Points in table order, each a pixel, the needle value shown there, and a last number for the
    // host's own field, written as 0.
    std::vector<NONLINEARITY> points;
};

void PrintTo(const calibration& c, std::ostream* out)
{
    *out << c.gauge << " needle " << c.index;
}

class flight_needle_calibration : public host_test, public ::testing::WithParamInterface<calibration> {};

TEST_P(flight_needle_calibration, holds_the_table_point_by_point)
{
    const calibration& c = GetParam();
    standin::gauge_module module(module_file(c.gauge));
    const auto chain = standin::element_chain(module.header());
    ASSERT_LT(c.index, chain.size());
    ASSERT_EQ(chain[c.index]->kind, ELEMENT_TYPE_NEEDLE);
    const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(chain[c.index]);
    // The count has to match before the loop, which is bounded by the expected points and would
    // otherwise run past a shorter table in the module.
    ASSERT_EQ(needle.calibration_count, static_cast<int32_t>(c.points.size()));
    ASSERT_NE(needle.callback, nullptr);
    for (size_t i = 0; i < c.points.size(); ++i) {
        const NONLINEARITY& point = needle.calibration[i];
        EXPECT_EQ(point.pixel.x, c.points[i].pixel.x) << "point " << i;
        EXPECT_EQ(point.pixel.y, c.points[i].pixel.y) << "point " << i;
        EXPECT_EQ(point.value, c.points[i].value) << "point " << i;
        // The module is loaded here but no gauge is installed or drawn, so the record is seen as
        // declared.
        EXPECT_EQ(point.host_degrees, 0) << "point " << i << ": the host's field starts at zero";
    }
}

// Values are what the callbacks return, not raw variables. The G-meter's 4 stands for a variable
// of 4224, and the angle-of-attack table runs backwards: its value 30 belongs to reading 0 and its
// value 0 to reading 30. The altimeter's two points share x 137 with its centre, one above and one
// below, so 0 to 500 covers half a turn.
INSTANTIATE_TEST_SUITE_P(
    flight, flight_needle_calibration,
    ::testing::Values(calibration{"ZEL2_Altimeter", 5, {{{137, 20}, 0, 0}, {{137, 223}, 500, 0}}},
                      calibration{"ZEL2_AOA",
                                  1,
                                  {{{84, 84}, 0, 0}, {{195, 84}, 10, 0}, {{196, 192}, 20, 0}, {{85, 194}, 30, 0}}},
                      calibration{"ZEL2_G_Meter",
                                  1,
                                  {{{250, 188}, -4, 0}, {{107, 242}, 0, 0}, {{75, 95}, 4, 0}, {{224, 87}, 8, 0}}}));

struct drum {
    size_t index;
    // The upper end of the strip's range, in the units its y callback returns. The hundreds drum
    // gets remainders below 1000 and has 1053; the two digit drums get at most 9 and have 9.99.
    double max_y;
};

class altimeter_drum_record : public host_test, public ::testing::WithParamInterface<drum> {};

TEST_P(altimeter_drum_record, moves_only_vertically_from_the_altitude)
{
    standin::gauge_module module(module_file("ZEL2_Altimeter"));
    const auto chain = standin::element_chain(module.header());
    // The checked access here also covers the unchecked one on the next line, which uses the same
    // index.
    ASSERT_EQ(chain.at(GetParam().index)->kind, ELEMENT_TYPE_MOVING_IMAGE);
    const auto& strip = *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(chain[GetParam().index]);
    // No source and a range from 0 to 0 pin the strip sideways, in step with the x callback that
    // returns 0 at any altitude tried.
    EXPECT_EQ(strip.source_x.token, 0);
    EXPECT_EQ(strip.min_x, 0.0);
    EXPECT_EQ(strip.max_x, 0.0);
    EXPECT_EQ(strip.source_y.token, 74);
    EXPECT_EQ(strip.min_y, 0.0);
    EXPECT_EQ(strip.max_y, GetParam().max_y);
    EXPECT_NE(strip.callback_x, nullptr);
    EXPECT_NE(strip.callback_y, nullptr);
    // Two non-null pointers could still be the same function, and then the altitude would drive
    // both axes.
    EXPECT_NE(strip.callback_x, strip.callback_y);
}

INSTANTIATE_TEST_SUITE_P(drums, altimeter_drum_record,
                         ::testing::Values(drum{2, 1053.0}, drum{3, 9.99}, drum{4, 9.99}));

TEST_F(host_test, altimeter_window_text_record_holds_its_box_colours_and_font)
{
    standin::gauge_module module(module_file("ZEL2_Altimeter"));
    const auto chain = standin::element_chain(module.header());
    ASSERT_EQ(chain.at(1)->kind, ELEMENT_TYPE_STRING);
    const auto& text = *reinterpret_cast<const ELEMENT_STRING*>(chain[1]);
    EXPECT_EQ(text.header.bitmap_id, -1);
    // The first source slot carries the variable the formatter prints; the other two stay at 0.
    EXPECT_EQ(text.source[0].token, 76);
    EXPECT_EQ(text.source[1].token, 0);
    EXPECT_EQ(text.source[2].token, 0);
    EXPECT_EQ(text.box_width, 126);
    EXPECT_EQ(text.box_height, 30);
    EXPECT_EQ(text.text_colour, 0xFFFFFFu);
    EXPECT_EQ(text.background_colour, 0x000000u);
    EXPECT_EQ(text.highlight_colour, 0x000000u);
    EXPECT_STREQ(text.font_face, "Arial");
    EXPECT_EQ(text.font_weight, 500);
    EXPECT_EQ(text.charset, 1);
    // The constant is converted because the record's field is unsigned, which keeps the comparison
    // between like types.
    EXPECT_EQ(text.layout, static_cast<uint32_t>(STRING_LAYOUT_WORD));
    EXPECT_NE(text.formatter, nullptr);
    // This holds before a gauge is installed. Buffer and size belong together: the formatter takes
    // the size as its bound, so whoever sets one has to set the other, as the altimeter's small
    // buffer test does.
    EXPECT_EQ(text.text_buffer, nullptr) << "the host provides the buffer";
    EXPECT_EQ(text.text_buffer_size, 0u);
}

}  // namespace
