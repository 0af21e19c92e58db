// The clock: hour numerals inside, an hour mark ring for the hour hand and
// an outer ring of 60 minute marks numbered 5 to 60. Every position comes
// from the hands' own tables, which are in seconds.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double seconds_per_hour = 3600;
constexpr double seconds_per_minute = 60;
constexpr colour clock_dial = colour::of(27, 28, 30);

bitmap_art paint_clock_face(const art_request& rq, const needle_scale& hours, const needle_scale& minutes)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point c = minutes.centre();
    const double outer = fitting_radius(c, rq.shape.width, rq.shape.height) - 0.5;
    const double dial = outer - 11;
    const double hour_reach = needle_reach(hours.needle(), rq.gauge);
    const double minute_reach = needle_reach(minutes.needle(), rq.gauge);
    round_bezel(cr, c, outer, dial);
    matte_dial(cr, c, dial, clock_dial);

    // The minute ring, long at every fifth mark, reaching in past the
    // shorter second hand.
    const double ring_outer = minute_reach + 7;
    for (int minute = 0; minute < 60; ++minute) {
        const bool fifth = minute % 5 == 0;
        radial_mark(cr, c, minutes.degrees(minute * seconds_per_minute), fifth ? minute_reach - 9 : minute_reach - 5,
                    ring_outer, fifth ? 2.6 : 1.3);
    }
    select_font(cr, font_style::bold, 10);
    set_colour(cr, palette::mark_dim.mixed(palette::mark, 0.4));
    for (int minute = 5; minute <= 60; minute += 5) {
        text_beyond(cr, c, minutes.degrees(minute * seconds_per_minute), ring_outer + 1.5, std::to_string(minute));
    }

    // Hour marks where the hour hand's tip reaches, numerals within them.
    for (int hour = 1; hour <= 12; ++hour) {
        const double d = hours.degrees(hour * seconds_per_hour);
        const point tip = polar(c, d, hour_reach - 4);
        const point left = polar(c, d - 2.6, hour_reach + 6);
        const point right = polar(c, d + 2.6, hour_reach + 6);
        set_colour(cr, palette::mark);
        cairo_move_to(cr, tip.x, tip.y);
        cairo_line_to(cr, left.x, left.y);
        cairo_line_to(cr, right.x, right.y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    select_font(cr, font_style::bold, 21);
    set_colour(cr, palette::mark);
    for (int hour = 1; hour <= 12; ++hour) {
        text_within(cr, c, hours.degrees(hour * seconds_per_hour), hour_reach - 8, std::to_string(hour));
    }
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

// A hand: a blade from a ring at the pivot to the bitmap's right edge.
bitmap_art paint_hand(const art_request& rq, const ELEMENT_NEEDLE& hand, double blade_width, colour blade)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point pivot = pixel_point(hand.header.pivot);
    const double ring = std::fmin(pivot.x, rq.shape.height - pivot.y) - 1.0;
    const double tip = rq.shape.width;
    set_colour(cr, blade);
    // The blade: widest a third of the way out, pointed at the tip.
    const double shoulder = pivot.x + (tip - pivot.x) * 0.62;
    cairo_move_to(cr, pivot.x + ring * 0.6, pivot.y - blade_width * 0.3);
    cairo_line_to(cr, shoulder, pivot.y - blade_width / 2);
    cairo_line_to(cr, tip, pivot.y - 1.0);
    cairo_line_to(cr, tip, pivot.y + 1.0);
    cairo_line_to(cr, shoulder, pivot.y + blade_width / 2);
    cairo_line_to(cr, pivot.x + ring * 0.6, pivot.y + blade_width * 0.3);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The ring, its middle open.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(cr, pivot.x, pivot.y, ring, 0, 2 * std::numbers::pi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, pivot.x, pivot.y, ring * 0.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, pivot.x, pivot.y, ring * 0.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    art.rules.underlay = to_rgb8(clock_dial);
    return art;
}

}  // namespace

bitmap_art paint_clock(const art_request& rq)
{
    const auto needles = rq.gauge.needles();
    if (needles.size() != 3) {
        throw art_error(rq.gauge.gauge_name() + ": the clock has " + std::to_string(needles.size()) +
                        " hands, expected hour, minute and second");
    }
    switch (rq.chain_index()) {
    case 0:
        return paint_clock_face(rq, needle_scale(*needles[0]), needle_scale(*needles[1]));
    case 1:
        return paint_hand(rq, *needles[0], 9, colour::of(228, 228, 220));
    case 2:
        return paint_hand(rq, *needles[1], 7.5, colour::of(228, 228, 220));
    case 3:
        return paint_hand(rq, *needles[2], 2.6, colour::of(236, 96, 40));
    default:
        throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
    }
}

}  // namespace art
