// Angle of attack and G-meter: single-needle round dials.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace art {
namespace {

[[noreturn]] void no_art(const art_request& rq)
{
    throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
}

bitmap_art blank_art(const art_request& rq)
{
    return bitmap_art{canvas(rq.shape.width, rq.shape.height), {}, 256};
}

// Angle of attack: the printed scale runs 0 to 30 counter-clockwise while
// the needle's table rises clockwise over the same span, so the printed
// reading r stands where the needle points for (first + last) - r.
bitmap_art paint_aoa_face(const art_request& rq, const needle_scale& scale)
{
    bitmap_art art = blank_art(rq);
    cairo_t* cr = art.picture.cr();
    const point c = scale.centre();
    const double outer = fitting_radius(c, rq.shape.width, rq.shape.height) - 0.5;
    const double dial = outer - 12;
    const double reach = needle_reach(scale.needle(), rq.gauge);
    round_bezel(cr, c, outer, dial);
    matte_dial(cr, c, dial);
    const double span_end = scale.first_value() + scale.last_value();
    auto printed = [&](double reading) { return scale.degrees(span_end - reading); };
    const int last_reading = static_cast<int>(std::lround(scale.last_value() - scale.first_value()));

    const double mark_outer = reach + 10;
    for (int r = 0; r <= last_reading; ++r) {
        const bool major = r % 5 == 0;
        radial_mark(cr, c, printed(r), major ? reach - 7 : reach - 3, mark_outer, major ? 3.2 : 1.6);
    }
    // The index block of the approach reading, outside the scale at 3 o'clock.
    const double index_reading = last_reading / 2.0;
    scale_arc(cr, c, printed(index_reading + 0.6), printed(index_reading - 0.6), mark_outer + 2, dial - 3,
              palette::mark);

    select_font(cr, font_style::bold, 20);
    set_colour(cr, palette::mark);
    for (int r = 0; r <= last_reading; r += 10) {
        text_within(cr, c, printed(r), reach - 11, std::to_string(r));
    }
    select_font(cr, font_style::bold, 15);
    const point caption = polar(c, printed(25), reach - 40);
    text_centred(cr, "AOA", caption.x, caption.y);
    select_font(cr, font_style::regular, 9);
    set_colour(cr, palette::mark_dim);
    text_centred(cr, "UNITS", caption.x, caption.y + 15);
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

bitmap_art paint_aoa_needle(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art = blank_art(rq);
    const point pivot = pixel_point(needle.header.pivot);
    cairo_t* cr = art.picture.cr();
    draw_needle(cr, needle_shape{.pivot = pivot,
                                 .tip_x = double(rq.shape.width),
                                 .blade_root = 7,
                                 .blade_tip = 1.6,
                                 .tail_length = pivot.x - 0.5,
                                 .tail_width = 8,
                                 .hub_radius = 10,
                                 .blade = palette::needle_white,
                                 .tail = palette::hub_dark,
                                 .hub = palette::hub_dark});
    hub_cap(cr, pivot, 6, colour::of(70, 72, 76));
    art.rules.underlay = to_rgb8(palette::dial);
    return art;
}

// The G-meter's face is drawn as a photograph of the instrument would show
// it: a warm black dial with a grain, printing softened by the glass.
constexpr colour g_dial = colour::of(24, 24, 25);
constexpr colour g_orange = colour::of(236, 128, 30);

// A fixed pattern of faint specks over the dial: the grain of its paint.
void paint_grain(cairo_t* cr, point c, double radius)
{
    uint32_t state = 0x2545F491u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < 2600; ++i) {
        const double a = (next() % 36000) / 100.0;
        const double r = radius * std::sqrt((next() % 10000) / 10000.0);
        const point p = polar(c, a, r);
        const double light = (next() % 2) ? 1.0 : 0.0;
        cairo_set_source_rgba(cr, light, light, light, 0.035 + (next() % 30) / 1000.0);
        cairo_rectangle(cr, std::floor(p.x), std::floor(p.y), 1, 1);
        cairo_fill(cr);
    }
}

bitmap_art paint_g_face(const art_request& rq, const needle_scale& scale)
{
    bitmap_art art = blank_art(rq);
    cairo_t* cr = art.picture.cr();
    const point c = scale.centre();
    const double outer = fitting_radius(c, rq.shape.width, rq.shape.height) - 0.5;
    const double dial = outer - 15;
    const double reach = needle_reach(scale.needle(), rq.gauge);
    round_bezel(cr, c, outer, dial, colour::of(46, 46, 48));
    // Screws of the bezel ring.
    for (double a : {-135.0, -45.0, 45.0, 135.0}) {
        screw_head(cr, polar(c, a, outer - 7.5), 4.2, a + 30);
    }
    matte_dial(cr, c, dial, g_dial);
    paint_grain(cr, c, dial);

    // Marks every half g from the blank sector to past 10, longer at whole g.
    const double mark_outer = reach + 9;
    const double g_from = -3, g_to = 10.5;
    for (double g = g_from; g <= g_to + 1e-9; g += 0.5) {
        const bool whole = std::fmod(std::fabs(g), 1.0) == 0.0;
        const bool numbered = whole && std::fmod(std::fabs(g), 2.0) == 0.0;
        const double inner = numbered ? reach - 8 : whole ? reach - 4 : reach - 3;
        const colour ink = g < 0.5 ? palette::mark_dim : palette::mark.mixed(palette::mark_dim, 0.15);
        radial_mark(cr, c, scale.degrees(g), inner, mark_outer, numbered ? 3.0 : whole ? 2.2 : 1.4, ink);
    }
    // The calibration points have their marks; the -4 lies in the blank
    // sector past the scale, so it is a short dim mark at the rim only.
    radial_mark(cr, c, scale.degrees(scale.first_value()), reach - 3, mark_outer, 2.0, palette::mark_dim);

    // Limit markers: red and white between 6 and 8 and just past -2, an
    // orange one between 0 and 2.
    auto limit = [&](double g, colour first, colour second) {
        const double d = scale.degrees(g);
        radial_mark(cr, c, d - 1.2, reach - 10, mark_outer + 3, 2.6, first);
        radial_mark(cr, c, d + 1.2, reach - 10, mark_outer + 3, 2.6, second);
    };
    limit(7.33, palette::limit_red, palette::mark);
    limit(-2.5, palette::mark, palette::limit_red);
    radial_mark(cr, c, scale.degrees(1.0), reach - 10, mark_outer + 3, 4.0, g_orange);

    select_font(cr, font_style::bold, 25);
    set_colour(cr, palette::mark.mixed(palette::mark_dim, 0.1));
    for (int g = 2; g <= 10; g += 2) {
        text_within(cr, c, scale.degrees(g), reach - 13, std::to_string(g));
    }
    set_colour(cr, palette::mark_dim.mixed(g_dial, 0.25));
    select_font(cr, font_style::bold, 20);
    text_within(cr, c, scale.degrees(0), reach - 13, "0");
    text_within(cr, c, scale.degrees(-2), reach - 13, "-2");
    select_font(cr, font_style::bold, 13);
    set_colour(cr, palette::mark_dim);
    text_centred(cr, "G UNITS", c.x, c.y + 78);
    glass_sheen(cr, c, dial, 0.07);
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

// The needle is a plain white bar in four colours: the transparent black,
// white, and two greys for its edges.
bitmap_art paint_g_needle(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art = blank_art(rq);
    const point pivot = pixel_point(needle.header.pivot);
    cairo_t* cr = art.picture.cr();
    const double half = rq.shape.height / 2.0 - 1.0;
    set_colour(cr, palette::needle_white);
    cairo_move_to(cr, 1, pivot.y - half);
    cairo_line_to(cr, rq.shape.width - 10, pivot.y - half);
    cairo_line_to(cr, rq.shape.width, pivot.y - 1);
    cairo_line_to(cr, rq.shape.width, pivot.y + 1);
    cairo_line_to(cr, rq.shape.width - 10, pivot.y + half);
    cairo_line_to(cr, 1, pivot.y + half);
    cairo_close_path(cr);
    cairo_fill(cr);
    art.rules.underlay = to_rgb8(g_dial);
    art.palette_colours = 4;
    return art;
}

// The centre cover: a grey disc over the needle's hub, centred on the pivot.
bitmap_art paint_g_cover(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art = blank_art(rq);
    cairo_t* cr = art.picture.cr();
    const point at = pixel_point(needle.header.position);
    const point centre{at.x - rq.element().position.x, at.y - rq.element().position.y};
    const double radius = fitting_radius(centre, rq.shape.width, rq.shape.height) - 1.0;
    hub_cap(cr, centre, radius, colour::of(88, 90, 94));
    // A flat face on the dome, then the screw and the g below it.
    matte_dial(cr, centre, radius * 0.82, colour::of(92, 94, 98));
    screw_head(cr, centre, radius * 0.2, 35);
    select_font(cr, font_style::bold_italic, radius * 0.42);
    set_colour(cr, colour::of(225, 225, 220));
    text_centred(cr, "g", centre.x, centre.y + radius * 0.5);
    art.rules.underlay = to_rgb8(g_dial);
    return art;
}

}  // namespace

bitmap_art paint_aoa(const art_request& rq)
{
    const auto& needle = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE);
    switch (rq.chain_index()) {
    case 0:
        return paint_aoa_face(rq, needle_scale(needle));
    case 1:
        return paint_aoa_needle(rq, needle);
    default:
        no_art(rq);
    }
}

bitmap_art paint_g_meter(const art_request& rq)
{
    const auto& needle = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE);
    switch (rq.chain_index()) {
    case 0:
        return paint_g_face(rq, needle_scale(needle));
    case 1:
        return paint_g_needle(rq, needle);
    case 2:
        return paint_g_cover(rq, needle);
    default:
        no_art(rq);
    }
}

}  // namespace art
