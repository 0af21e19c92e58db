// Fuel quantity: one dial in hundreds of pounds for two needles on one
// pivot. The marks stand midway between where the two needles' tables put
// each value (they differ by a pixel or two).
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

// The needles' tables are looked up in pounds, so a dial unit is multiplied by this first: the
// last label, 22, is placed at 2200.
constexpr double pounds_per_unit = 100;  // the dial reads in hundreds
constexpr int last_label = 22;
constexpr colour fuel_dial = colour::of(14, 20, 34);
constexpr colour fuel_glow = colour::of(40, 70, 130);
constexpr colour fuel_print = colour::of(208, 224, 255);
constexpr colour hub_blue = colour::of(26, 40, 76);

// Centre and reach come from the right needle alone, and only the angles use both tables, so the
// face relies on the two needles sharing a pivot.
bitmap_art paint_fuel_face(const art_request& rq, const needle_scale& left, const needle_scale& right)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point c = right.centre();
    const double outer = fitting_radius(c, rq.shape.width, rq.shape.height) - 0.5;
    const double dial = outer - 7;
    const double reach = needle_reach(right.needle(), rq.gauge);
    // A plain mean of the two angles: 100 and 102 degrees put the mark at 101. This holds only
    // while both scales give a value's angle within the same turn.
    auto degrees = [&](double units) {
        return (left.degrees(units * pounds_per_unit) + right.degrees(units * pounds_per_unit)) / 2;
    };
    round_bezel(cr, c, outer, dial, colour::of(40, 44, 52));
    matte_dial(cr, c, dial, fuel_dial);
    // Blue light from the rim, as from lamps behind the bezel.
    cairo_pattern_t* glow = cairo_pattern_create_radial(c.x, c.y, dial * 0.45, c.x, c.y, dial);
    // Both stops have the same colour and only the alpha changes, so the dial stays untinted out
    // to 45% of its radius and the blue then builds up to 0.55 at the rim.
    cairo_pattern_add_color_stop_rgba(glow, 0, fuel_glow.r, fuel_glow.g, fuel_glow.b, 0);
    cairo_pattern_add_color_stop_rgba(glow, 1, fuel_glow.r, fuel_glow.g, fuel_glow.b, 0.55);
    cairo_set_source(cr, glow);
    cairo_arc(cr, c.x, c.y, dial, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this releases only the one taken at
    // creation.
    cairo_pattern_destroy(glow);

    const double mark_outer = reach + 8;
    for (int unit = 0; unit <= last_label; ++unit) {
        const bool labelled = unit % 2 == 0;
        radial_mark(cr, c, degrees(unit), labelled ? reach - 6 : reach - 3, mark_outer, labelled ? 2.4 : 1.3, fuel_print);
    }
    select_font(cr, font_style::bold, 11);
    set_colour(cr, fuel_print);
    for (int unit = 0; unit <= last_label; unit += 2) {
        text_within(cr, c, degrees(unit), reach - 8, std::to_string(unit));
    }
    select_font(cr, font_style::bold, 10);
    text_on_baseline(cr, "FUEL QTY", c.x, c.y - 17);
    // The legend over the 0, clear of the needles resting on it.
    select_font(cr, font_style::regular, 7.5);
    text_on_baseline(cr, "LBS X100", c.x + 8, c.y + 30);
    // The dark boss the needles turn on.
    hub_cap(cr, c, 13, colour::of(22, 26, 36));
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

// Draws the needle lying along the x axis, with its tip on the bitmap's right edge. The bitmap
// must be wider than pivot.x + hub + 22, or the taper would fold back.
bitmap_art paint_fuel_needle(const art_request& rq, const ELEMENT_NEEDLE& needle, const char* letter)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point pivot = pixel_point(needle.header.pivot);
    // The hub takes the smaller of the room left of the pivot and below it, less a pixel: a pivot
    // at (14, 13) in a height of 28 gives min(14, 15) - 1 = 13.
    const double hub = std::fmin(pivot.x, rq.shape.height - pivot.y) - 1.0;
    const double tip = rq.shape.width;
    const colour grey = colour::of(212, 214, 218);
    // A paddle that carries the letter, tapering to the tip.
    const double paddle_start = pivot.x + hub - 2;
    const double paddle_end = pivot.x + hub + 22;
    const double paddle = 13;
    set_colour(cr, grey);
    cairo_move_to(cr, paddle_start, pivot.y - 3);
    cairo_line_to(cr, paddle_start + 3, pivot.y - paddle / 2);
    cairo_line_to(cr, paddle_end, pivot.y - paddle / 2);
    cairo_line_to(cr, tip, pivot.y - 1.2);
    cairo_line_to(cr, tip, pivot.y + 1.2);
    cairo_line_to(cr, paddle_end, pivot.y + paddle / 2);
    cairo_line_to(cr, paddle_start + 3, pivot.y + paddle / 2);
    cairo_line_to(cr, paddle_start, pivot.y + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
    select_font(cr, font_style::bold, 12);
    set_colour(cr, hub_blue);
    // The paddle's first 2 pixels lie under the hub, so the extra 1 centres the letter on the
    // visible part, hub to hub + 22, at hub + 11.
    text_centred(cr, letter, (paddle_start + paddle_end) / 2 + 1, pivot.y);
    // Drawn last so that it covers the paddle's root.
    hub_cap(cr, pivot, hub, hub_blue);
    art.rules.underlay = to_rgb8(fuel_dial);
    return art;
}

}  // namespace

bitmap_art paint_fuel(const art_request& rq)
{
    const auto needles = rq.gauge.needles();
    // Checked before the switch, so the indexing below stays in range for every chain element.
    if (needles.size() != 2) {
        throw art_error(rq.gauge.gauge_name() + ": the fuel dial has " + std::to_string(needles.size()) +
                        " needles, expected the left and the right tank's");
    }
    switch (rq.chain_index()) {
    case 0:
        return paint_fuel_face(rq, needle_scale(*needles[0]), needle_scale(*needles[1]));
    case 1:
        // The letter follows the order of the needle list alone: swapping the two needles there
        // would swap L and R without an error.
        return paint_fuel_needle(rq, *needles[0], "L");
    case 2:
        return paint_fuel_needle(rq, *needles[1], "R");
    default:
        throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
    }
}

}  // namespace art
