// Every needle drawn by the renderer at each of its calibration values, and
// at values between the points that the dial marks, ends on a mark of the
// face: the marks come from the same tables and the same interpolation.
#include "artwork_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace artwork_test;

struct needle_case {
    const char* gauge;
    int needle;  // among the chain's needles, in chain order
    std::vector<double> marked_values;  // values between the points that the dial marks
};

void PrintTo(const needle_case& c, std::ostream* out)
{
    *out << c.gauge << " needle " << c.needle;
}

// The pointer needles of the system (the heading and course indicator's
// round cards turn in place and point at nothing).
const needle_case needle_cases[] = {
    {"ZEL2_VSI", 0, {500, -500, 1400, -2500, 3500}},
    {"ZEL2_Altimeter", 0, {250, 720, 1000, 12340}},
    {"ZEL2_AOA", 0, {5, 15, 25}},
    {"ZEL2_G_Meter", 0, {2, 6, 1.5, -2, 10}},
    {"ZEL2_Clock", 0, {3600, 39600}},
    {"ZEL2_Clock", 1, {420, 1380, 3000}},
    {"ZEL2_Clock", 2, {7, 23, 52}},
    {"ZEL2_Thrust_L", 0, {1600, 4800, 8320}},
    {"ZEL2_Thrust_R", 0, {1600, 4800, 8320}},
    {"ZEL2_EGT_L", 0, {}},
    {"ZEL2_EGT_R", 0, {}},
    {"ZEL3_Fuel_L_R", 0, {200, 1100, 2200}},
    {"ZEL3_Fuel_L_R", 1, {200, 1100, 2200}},
};

const ELEMENT_NEEDLE& nth_needle(const loaded_gauge& g, int n)
{
    int seen = 0;
    for (ELEMENT_HEADER* e : g.chain) {
        if (e->kind == ELEMENT_TYPE_NEEDLE && seen++ == n) {
            return *reinterpret_cast<const ELEMENT_NEEDLE*>(e);
        }
    }
    throw std::runtime_error(g.name + " has no needle " + std::to_string(n));
}

int32_t root_id(const loaded_gauge& g)
{
    return g.chain.front()->bitmap_id;
}

standin::element_state state_of(ELEMENT_HEADER* element, std::vector<double> values)
{
    standin::element_state state;
    state.element = element;
    state.kind = element->kind;
    state.bitmap_id = element->bitmap_id;
    state.values = std::move(values);
    return state;
}

uint32_t at(const render::picture& p, int x, int y)
{
    return p.pixels[static_cast<size_t>(y) * p.width + x];
}

// Straight colour of a premultiplied, opaque-over-nothing pixel.
double picture_luminance(uint32_t argb)
{
    return luminance(argb & 0xFFFFFF);
}

struct tip {
    double x = 0, y = 0, distance = -1;
};

constexpr uint32_t plain_grey = 0x3C3C3C;

// The drawn needle's farthest pixel from its pivot, found over a plain grey
// ground (over the face a light needle vanishes on the light mark it ends on).
tip needle_tip(const render::picture& drawn, double cx, double cy)
{
    std::vector<tip> needle;
    double farthest = -1;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            if (std::fabs(picture_luminance(at(drawn, x, y)) - luminance(plain_grey)) >= 30) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                needle.push_back({x + 0.5, y + 0.5, d});
                farthest = std::max(farthest, d);
            }
        }
    }
    // The middle of the last few pixels' worth of the blade.
    tip found;
    double n = 0;
    for (const tip& p : needle) {
        if (p.distance >= farthest - 3) {
            found.x += p.x;
            found.y += p.y;
            ++n;
        }
    }
    if (n == 0) {
        return {};
    }
    found.x /= n;
    found.y /= n;
    found.distance = farthest;
    return found;
}

// A mark of the face within `radius` of a point: a light pixel well above
// the dial's darkness.
bool mark_near(const render::picture& face, double x, double y, double radius)
{
    for (int py = int(y - radius - 1); py <= int(y + radius + 1); ++py) {
        for (int px = int(x - radius - 1); px <= int(x + radius + 1); ++px) {
            if (px < 0 || py < 0 || px >= face.width || py >= face.height) {
                continue;
            }
            if (std::hypot(px + 0.5 - x, py + 0.5 - y) <= radius && picture_luminance(at(face, px, py)) >= 110) {
                return true;
            }
        }
    }
    return false;
}

class needle_marks : public ::testing::TestWithParam<needle_case> {};

TEST_P(needle_marks, the_needle_tip_lies_on_a_mark_at_every_calibration_value_and_marked_value)
{
    const needle_case& c = GetParam();
    standin::panel_host::get().reset();
    const loaded_gauge g(c.gauge);
    const ELEMENT_NEEDLE& needle = nth_needle(g, c.needle);
    const render::picture face = render::draw_elements({state_of(g.chain.front(), {})}, *g.bitmaps);
    // The needle alone over a plain ground the size of the face.
    render::bitmap_table plain;
    const render::bitmap& root = g.bitmap(g.chain.front()->bitmap_id);
    plain.add(root_id(g), render::bitmap{root.width, root.height, std::vector<uint32_t>(root.pixels.size(), plain_grey)});
    plain.add(needle.header.bitmap_id, g.bitmap(needle.header.bitmap_id));
    const double cx = needle.header.position.x + 0.5, cy = needle.header.position.y + 0.5;
    const double reach = g.bitmap(needle.header.bitmap_id).width - (needle.header.pivot.x + 0.5);

    std::vector<double> values;
    for (int32_t i = 0; i < needle.calibration_count; ++i) {
        values.push_back(needle.calibration[i].value);
    }
    values.insert(values.end(), c.marked_values.begin(), c.marked_values.end());
    for (double value : values) {
        SCOPED_TRACE("value " + std::to_string(value));
        const render::picture drawn = render::draw_elements(
            {state_of(g.chain.front(), {}), state_of(const_cast<ELEMENT_HEADER*>(&needle.header), {value})}, plain);
        const tip t = needle_tip(drawn, cx, cy);
        ASSERT_GT(t.distance, 0) << "the needle is not seen on the face";
        // The needle reaches out to its bitmap's right edge.
        EXPECT_NEAR(t.distance, reach, 2.5);
        // It points where the table says.
        const double expected = render::needle_rotation_degrees(needle, value);
        const double seen = std::atan2(t.y - cy, t.x - cx) * 180 / std::numbers::pi;
        const double off = std::remainder(seen - expected, 360.0);
        EXPECT_LT(std::fabs(off), 1.6) << "points at " << seen << " degrees, the table says " << expected;
        // And its tip stands on a mark.
        EXPECT_TRUE(mark_near(face, t.x, t.y, 1.6)) << "no mark under the tip at (" << t.x << ", " << t.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(pointer_needles, needle_marks, ::testing::ValuesIn(needle_cases),
                         [](const auto& tested) {
                             return std::string(tested.param.gauge) + "_needle_" + std::to_string(tested.param.needle);
                         });

}  // namespace
