// The renderer and pixman, doing the same composition of every built gauge
// over the benchmark's flight, draw the same pictures but for the rounding
// of their filters: what the benchmark compares is like with like, and the
// renderer's filtering is the standard bilinear one.
#include "benchmark_panel.h"
#include "pixman_composition.h"

#include <gtest/gtest.h>

namespace {

using panel_benchmark::benchmark_panel;
using panel_benchmark::pixman_arrangement;

class pixman_agreement : public ::testing::TestWithParam<pixman_arrangement> {};

TEST_P(pixman_agreement, every_gauge_of_the_flight_is_drawn_within_a_few_levels_of_pixman)
{
    benchmark_panel& panel = benchmark_panel::get();
    ASSERT_FALSE(panel.gauges().empty());
    for (auto& gauge : panel.gauges()) {
        render::gauge_painter ours;
        panel_benchmark::pixman_painter theirs(GetParam()), theirs_kept(GetParam());
        panel_benchmark::picture_difference difference;
        for (int frame = 0; frame < benchmark_panel::frame_count; frame += 7) {
            const auto& elements = gauge->frames[static_cast<size_t>(frame)];
            const render::picture& drawn = ours.draw(elements, *gauge->bitmaps);
            const render::picture& pixman_drawn = theirs.draw(elements, *gauge->bitmaps);
            panel_benchmark::add_difference(drawn, pixman_drawn, difference);
            // The same keeping of unchanged layers changes nothing either.
            EXPECT_EQ(theirs_kept.draw_changed(elements, *gauge->bitmaps).pixels, pixman_drawn.pixels)
                << gauge->name << ", frame " << frame;
        }
        EXPECT_LE(difference.largest, 4) << gauge->name;
        EXPECT_LE(difference.beyond_two * 1000, difference.pixels) << gauge->name << ": " << difference.beyond_two
                                                                   << " of " << difference.pixels << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(arrangements, pixman_agreement,
                         ::testing::Values(pixman_arrangement::footprints, pixman_arrangement::renderer_spans),
                         [](const auto& tested) {
                             return std::string(tested.param == pixman_arrangement::footprints ? "footprints"
                                                                                               : "renderer_spans");
                         });

}  // namespace
