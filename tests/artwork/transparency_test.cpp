// Pure black marks what is not drawn, and nothing else: the outsides of
// round faces and needles are pure black, windows and mask openings are the
// near-black (1, 1, 1), all-black frames are wholly clear, and no drawn
// area holds a pure black pixel that would show as a hole.
#include "artwork_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <queue>

namespace {

using namespace artwork_test;

struct bitmap_case {
    std::string gauge;
    int32_t id = 0;
};

// The frames that show nothing: the collective's background and hidden
// frame, the distance flag's frame 0.
struct clear_case {
    const char* gauge;
    int32_t id;
};
const clear_case clear_bitmaps[] = {{"ZEL2_Collective", 0x0100}, {"ZEL2_Collective", 0x1100}, {"ZEL2_RMI", 0x1200}};

bool meant_clear(const bitmap_case& c)
{
    for (const clear_case& clear : clear_bitmaps) {
        if (c.gauge == clear.gauge && c.id == clear.id) {
            return true;
        }
    }
    return false;
}

void PrintTo(const bitmap_case& c, std::ostream* out)
{
    *out << c.gauge << " " << hex(c.id);
}

std::vector<bitmap_case> every_bitmap()
{
    std::vector<bitmap_case> cases;
    for (const artwork_module& entry : artwork_modules) {
        for (const auto& [id, shape] : bitmap_table(entry)) {
            cases.push_back({entry.gauge, id});
        }
    }
    return cases;
}

// The element that shows `id`, and which of its bitmaps it is.
struct owner {
    const ELEMENT_HEADER* element = nullptr;
    int part = 0;
    bool root = false;
};

owner owner_of(const loaded_gauge& g, int32_t id)
{
    for (const ELEMENT_HEADER* e : g.chain) {
        int count = 1;
        if (e->kind == ELEMENT_TYPE_MOVING_IMAGE || e->kind == ELEMENT_TYPE_SPRITE) {
            count = 2;
        } else if (e->kind == ELEMENT_TYPE_ICON) {
            count = reinterpret_cast<const ELEMENT_ICON*>(e)->icon_count;
        } else if (e->kind == ELEMENT_TYPE_STRING) {
            count = 0;
        }
        if (id >= e->bitmap_id && id < e->bitmap_id + count) {
            return {e, id - e->bitmap_id, e == g.chain.front()};
        }
    }
    return {};
}

// Pure black areas that cannot reach the border through pure black, each
// with its pixels.
std::vector<std::vector<std::pair<int, int>>> enclosed_black(const render::bitmap& b)
{
    std::vector<int> label(b.pixels.size(), -1);  // -1 unseen, 0 reaches the border, n > 0 area n
    auto flood = [&](int x0, int y0, int mark, std::vector<std::pair<int, int>>* area) {
        std::queue<std::pair<int, int>> open;
        auto visit = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= b.width || y >= b.height) {
                return;
            }
            const size_t i = static_cast<size_t>(y) * b.width + x;
            if (label[i] == -1 && pixel(b, x, y) == pure_black) {
                label[i] = mark;
                open.push({x, y});
                if (area != nullptr) {
                    area->push_back({x, y});
                }
            }
        };
        visit(x0, y0);
        while (!open.empty()) {
            const auto [x, y] = open.front();
            open.pop();
            visit(x + 1, y);
            visit(x - 1, y);
            visit(x, y + 1);
            visit(x, y - 1);
        }
    };
    for (int x = 0; x < b.width; ++x) {
        flood(x, 0, 0, nullptr);
        flood(x, b.height - 1, 0, nullptr);
    }
    for (int y = 0; y < b.height; ++y) {
        flood(0, y, 0, nullptr);
        flood(b.width - 1, y, 0, nullptr);
    }
    std::vector<std::vector<std::pair<int, int>>> areas;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (label[static_cast<size_t>(y) * b.width + x] == -1 && pixel(b, x, y) == pure_black) {
                areas.emplace_back();
                flood(x, y, static_cast<int>(areas.size()), &areas.back());
            }
        }
    }
    return areas;
}

// A see-through opening the art means to have (the middle of a card's
// ring, the space inside a guard) is larger than this; a stray hole smaller.
constexpr size_t designed_opening_pixels = 60;

bool is_round_dial_gauge(const loaded_gauge& g)
{
    // The needle gauges' faces are round dials on nothing.
    for (const ELEMENT_HEADER* e : g.chain) {
        if (e->kind == ELEMENT_TYPE_NEEDLE) {
            const render::bitmap& needle = g.bitmap(e->bitmap_id);
            if (needle.width > 2 * needle.height) {
                return true;
            }
        }
    }
    return false;
}

class bitmap_transparency : public ::testing::TestWithParam<bitmap_case> {
protected:
    void SetUp() override { standin::panel_host::get().reset(); }
};

TEST_P(bitmap_transparency, no_drawn_area_holds_a_stray_pure_black_hole)
{
    const loaded_gauge g(GetParam().gauge);
    const render::bitmap& b = g.bitmap(GetParam().id);
    const owner o = owner_of(g, GetParam().id);
    ASSERT_NE(o.element, nullptr);
    for (const auto& area : enclosed_black(b)) {
        if (area.size() >= designed_opening_pixels) {
            continue;
        }
        // A needle may have a hole through its hub at the pivot.
        bool at_pivot = false;
        for (const auto& [x, y] : area) {
            at_pivot |= o.element->kind == ELEMENT_TYPE_NEEDLE && x == o.element->pivot.x && y == o.element->pivot.y;
        }
        EXPECT_TRUE(at_pivot) << "a hole of " << area.size() << " pixels at (" << area.front().first << ", "
                              << area.front().second << ")";
    }
}

// An anti-aliased edge blended towards black would leave a rim of
// near-black pixels round the art, seen as a dark fringe or as holes.
TEST_P(bitmap_transparency, edges_against_nothing_have_no_near_black_fringe)
{
    const loaded_gauge g(GetParam().gauge);
    const render::bitmap& b = g.bitmap(GetParam().id);
    const owner o = owner_of(g, GetParam().id);
    ASSERT_NE(o.element, nullptr);
    if (o.element->kind == ELEMENT_TYPE_SPRITE && o.part == 1) {
        GTEST_SKIP() << "a mask's opening is near-black by design";
    }
    size_t edge = 0, dark = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const uint32_t c = pixel(b, x, y);
            if (c == pure_black) {
                continue;
            }
            bool beside_nothing = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && pixel(b, nx, ny) == pure_black) {
                    beside_nothing = true;
                }
            }
            if (beside_nothing) {
                ++edge;
                dark += std::max({red(c), green(c), blue(c)}) < 12;
            }
        }
    }
    EXPECT_EQ(dark, 0u) << dark << " of " << edge << " edge pixels are near-black";
}

TEST_P(bitmap_transparency, outsides_are_pure_black_and_openings_near_black)
{
    if (meant_clear(GetParam())) {
        GTEST_SKIP() << "wholly clear, checked below";
    }
    const loaded_gauge g(GetParam().gauge);
    const render::bitmap& b = g.bitmap(GetParam().id);
    const owner o = owner_of(g, GetParam().id);
    ASSERT_NE(o.element, nullptr);
    const auto count = [&](auto&& predicate) {
        size_t n = 0;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                n += predicate(pixel(b, x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    const size_t all = b.pixels.size();
    const int kind = o.element->kind;

    if (o.root && is_round_dial_gauge(g)) {
        for (auto [x, y] : {std::pair{0, 0}, {b.width - 1, 0}, {0, b.height - 1}, {b.width - 1, b.height - 1}}) {
            EXPECT_EQ(pixel(b, x, y), pure_black) << "corner (" << x << ", " << y << ") of the round face";
        }
        // The dial is drawn round the needles' position.
        for (const ELEMENT_HEADER* e : g.chain) {
            if (e->kind == ELEMENT_TYPE_NEEDLE) {
                EXPECT_NE(pixel(b, e->position.x, e->position.y), pure_black);
            }
        }
    } else if (o.root) {
        // Panels and housings fill their bitmap but for rounded corners.
        EXPECT_NE(pixel(b, b.width / 2, b.height / 2), pure_black);
        EXPECT_LT(count([](uint32_t c) { return c == pure_black; }), all / 50);
    } else if (kind == ELEMENT_TYPE_NEEDLE && b.width > 2 * b.height) {
        // Drawn pointing right: clear above and below the tip.
        EXPECT_EQ(pixel(b, b.width - 1, 0), pure_black);
        EXPECT_EQ(pixel(b, b.width - 1, b.height - 1), pure_black);
        EXPECT_NE(pixel(b, b.width - 4, o.element->pivot.y), pure_black) << "the blade does not reach the right edge";
    } else if (kind == ELEMENT_TYPE_NEEDLE || (kind == ELEMENT_TYPE_SPRITE && o.part == 0)) {
        // Round cards, pointers and the bar, on nothing.
        EXPECT_EQ(pixel(b, 0, 0), pure_black);
        EXPECT_EQ(pixel(b, b.width - 1, b.height - 1), pure_black);
        EXPECT_GT(count([](uint32_t c) { return c != pure_black; }), 0u);
    } else if (kind == ELEMENT_TYPE_SPRITE) {
        // The mask: pure black round a near-black disc about its texture centre.
        EXPECT_EQ(count([](uint32_t c) { return c != pure_black && c != near_black; }), 0u);
        EXPECT_EQ(pixel(b, o.element->pivot.x, o.element->pivot.y), near_black);
        EXPECT_EQ(pixel(b, 0, 0), pure_black);
        const double disc = count([](uint32_t c) { return c == near_black; });
        EXPECT_NEAR(2 * std::sqrt(disc / std::numbers::pi), 150, 6) << "the opening's diameter";
    } else if (kind == ELEMENT_TYPE_MOVING_IMAGE && o.part == 1) {
        // A window: near-black throughout, but for light markings, with no
        // dark fringe round them that would show over the strip.
        EXPECT_EQ(count([](uint32_t c) { return c == pure_black; }), 0u);
        EXPECT_EQ(count([](uint32_t c) { return c != near_black && luminance(c) < 100; }), 0u)
            << "dark pixels in a window that are not the exact near-black";
        EXPECT_GT(count([](uint32_t c) { return c == near_black; }), all * 9 / 10);
    } else if (kind == ELEMENT_TYPE_MOVING_IMAGE) {
        EXPECT_EQ(count([](uint32_t c) { return c == pure_black; }), 0u) << "a strip is drawn throughout";
    }
}

INSTANTIATE_TEST_SUITE_P(every_bitmap, bitmap_transparency, ::testing::ValuesIn(every_bitmap()),
                         [](const auto& tested) { return tested.param.gauge + "_" + hex(tested.param.id); });

class clear_frames : public ::testing::TestWithParam<clear_case> {};

TEST_P(clear_frames, are_wholly_pure_black)
{
    standin::panel_host::get().reset();
    const loaded_gauge g(GetParam().gauge);
    const render::bitmap& b = g.bitmap(GetParam().id);
    for (uint32_t c : b.pixels) {
        ASSERT_EQ(c & 0xFFFFFF, pure_black);
    }
}

INSTANTIATE_TEST_SUITE_P(frames, clear_frames,
                         ::testing::ValuesIn(clear_bitmaps),
                         [](const auto& tested) { return std::string(tested.param.gauge) + "_" + hex(tested.param.id); });

// The frames and pictures that show something are drawn, not clear.
TEST(drawn_frames, lamps_handle_grip_and_flag_show_something)
{
    standin::panel_host::get().reset();
    for (const auto& [gauge, ids] : std::vector<std::pair<std::string, std::vector<int32_t>>>{
             {"ZEL2_Landing_Gear", {0x1500, 0x1501, 0x1502, 0x2000, 0x2001, 0x2002, 0x2100, 0x2101, 0x2102, 0x2200, 0x2201}},
             {"ZEL2_Collective", {0x1101}},
             {"ZEL2_RMI", {0x1201}}}) {
        const loaded_gauge g(gauge);
        for (int32_t id : ids) {
            size_t drawn = 0;
            for (uint32_t c : g.bitmap(id).pixels) {
                drawn += (c & 0xFFFFFF) != pure_black;
            }
            EXPECT_GT(drawn, g.bitmap(id).pixels.size() / 20) << gauge << " " << hex(id);
        }
    }
}

// The altimeter's 16-bit face: its top two rows and everything from row
// 248 down are clear, the counter window is drawn near-black.
TEST(altimeter_face, clear_above_and_below_the_dial)
{
    standin::panel_host::get().reset();
    const loaded_gauge g("ZEL2_Altimeter");
    const render::bitmap& face = g.bitmap(g.chain.front()->bitmap_id);
    for (int y = 0; y < face.height; ++y) {
        if (y >= 2 && y < 248) {
            continue;
        }
        for (int x = 0; x < face.width; ++x) {
            ASSERT_EQ(pixel(face, x, y), pure_black) << "(" << x << ", " << y << ")";
        }
    }
    // Beside the hundreds drum, inside the counter: drawn, and near-black.
    const auto* hundreds = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(g.chain.at(2));
    const uint32_t beside = pixel(face, hundreds->header.position.x - 2, hundreds->header.position.y + 5);
    EXPECT_NE(beside, pure_black);
    EXPECT_LE(red(beside), 8);
}

}  // namespace
