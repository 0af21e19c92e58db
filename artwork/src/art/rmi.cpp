// Heading and course indicator: a compass card turning in a round display
// on a square bezel, the course pointer with its deviation bar, the aircraft
// symbol, the heading marker, the MILES and COURSE windows and the HDG and
// CRS knobs where the mouse areas lie.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr colour bezel_black = colour::of(20, 21, 23);
constexpr colour display_black = colour::of(13, 14, 16);
constexpr colour card_ring = colour::of(36, 37, 40);
constexpr colour pointer_disc = colour::of(26, 27, 30);
constexpr colour rmi_white = colour::of(240, 240, 236);
// The deviation a full-scale needle shows, in the host's units: the outer
// dots of the course pointer stand where the bar stands then.
constexpr double full_scale_deviation = 127;

struct box {
    double left, top, right, bottom;
};

void rounded_rect(cairo_t* cr, box b, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.right - r, b.top + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, b.right - r, b.bottom - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, b.left + r, b.bottom - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, b.left + r, b.top + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
}

// The dark window a string shows in: wide enough for `sample` at the
// string's font, starting a little left of where its text starts.
box text_window(cairo_t* cr, const ELEMENT_STRING& text, const char* sample)
{
    const render::text_placement placed = render::place_text(text);
    select_font(cr, font_style::bold, placed.em_pixels);
    return {placed.left - 5, double(text.header.position.y) - 1, placed.left + advance(cr, sample) + 5,
            double(text.header.position.y + text.box_height) + 2};
}

void sunk_window(cairo_t* cr, box b)
{
    rounded_rect(cr, {b.left - 2, b.top - 2, b.right + 2, b.bottom + 2}, 4);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, b.top - 2, 0, b.bottom + 2);
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.02, 0.02, 0.03);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.30, 0.31, 0.33);
    cairo_set_source(cr, rim);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    rounded_rect(cr, b, 3);
    set_colour(cr, display_black);
    cairo_fill(cr);
}

// The bounding box of the mouse areas that make up one knob.
box knob_box(const std::vector<const MOUSERECT*>& areas, size_t first)
{
    box b{1e9, 1e9, -1e9, -1e9};
    for (size_t i = first; i < first + 2; ++i) {
        const PIXBOX r = areas.at(i)->box;
        b = {std::min(b.left, double(r.x)), std::min(b.top, double(r.y)), std::max(b.right, double(r.x + r.width)),
             std::max(b.bottom, double(r.y + r.height))};
    }
    return b;
}

void knob(cairo_t* cr, box b, const char* label)
{
    const point c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    const double r = std::min(b.right - b.left, b.bottom - b.top) / 2 - 2;
    // Knurled rim, then a domed top with a pointer line.
    cairo_save(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(c.x - r, c.y - r, c.x + r, c.y + r);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.40, 0.41, 0.43);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.08, 0.08, 0.09);
    cairo_set_source(cr, body);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    for (int i = 0; i < 40; ++i) {
        radial_mark(cr, c, i * 9.0, r - 4, r - 0.5, 1.2, colour::of(18, 18, 20));
    }
    hub_cap(cr, c, r - 6, colour::of(58, 60, 64));
    radial_mark(cr, c, -90, 3, r - 8, 2.4, rmi_white);
    cairo_restore(cr);
    select_font(cr, font_style::bold, 13);
    set_colour(cr, rmi_white);
    text_on_baseline(cr, label, c.x, b.top - 5);
}

bitmap_art paint_face(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const auto& card = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 0);
    const auto& marker = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 3);
    const auto& course_text = rq.gauge.nth_of_kind<ELEMENT_STRING>(ELEMENT_TYPE_STRING, 0);
    const auto& miles_text = rq.gauge.nth_of_kind<ELEMENT_STRING>(ELEMENT_TYPE_STRING, 1);
    const point c = pixel_point(card.header.position);
    const double marker_radius = rq.gauge.shape(marker.header.bitmap_id).width / 2.0;

    // The square bezel, black but not the transparent black.
    plate(cr, 0.5, 0.5, rq.shape.width - 1, rq.shape.height - 1, 10, bezel_black);
    for (point s : {point{12, 12}, point{rq.shape.width - 12.0, 12}}) {
        screw_head(cr, s, 5, 40);
    }

    // The round display: a lit bezel ring round a dark recess.
    const double display = marker_radius + 1.5;
    round_bezel(cr, c, display + 7, display, colour::of(52, 54, 58));
    matte_dial(cr, c, display, display_black);
    // Fixed marks round the card every 45 degrees, the lubber mark at the top.
    const double card_radius = rq.gauge.shape(card.header.bitmap_id).width / 2.0;
    for (int i = 1; i < 8; ++i) {
        radial_mark(cr, c, -90 + 45 * i, card_radius + 2, display - 2, 2.2, rmi_white);
    }
    set_colour(cr, rmi_white);
    const point apex = polar(c, -90, card_radius + 1);
    cairo_move_to(cr, apex.x, apex.y);
    cairo_line_to(cr, apex.x - 5, apex.y - (display - card_radius - 2));
    cairo_line_to(cr, apex.x + 5, apex.y - (display - card_radius - 2));
    cairo_close_path(cr);
    cairo_fill(cr);

    // The MILES and COURSE windows with their labels beneath.
    const box miles = text_window(cr, miles_text, "888.8");
    const box course = text_window(cr, course_text, "888");
    sunk_window(cr, miles);
    sunk_window(cr, course);
    select_font(cr, font_style::bold, 11);
    set_colour(cr, rmi_white);
    // Each label flush with its window's outer edge, clear of the display.
    text_on_baseline(cr, "MILES", miles.left + advance(cr, "MILES") / 2, miles.bottom + 14);
    text_on_baseline(cr, "COURSE", course.right - advance(cr, "COURSE") / 2, course.bottom + 14);

    // The knobs, where their mouse areas are: CRS first in the list, HDG after.
    const auto areas = rq.gauge.mouse_areas();
    if (areas.size() != 4) {
        throw art_error(rq.gauge.gauge_name() + ": expected the four knob halves in the mouse list, found " +
                        std::to_string(areas.size()) + " areas");
    }
    knob(cr, knob_box(areas, 0), "CRS");
    knob(cr, knob_box(areas, 2), "HDG");
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

// Text laid along a circle: upright when the card is turned to put it at the
// top, its middle on the ray at `bearing` degrees from the card's north.
void card_label(cairo_t* cr, point pivot, double bearing, double radius, const std::string& text)
{
    cairo_save(cr);
    cairo_translate(cr, pivot.x, pivot.y);
    cairo_rotate(cr, bearing * std::numbers::pi / 180);
    text_centred(cr, text, 0, -radius);
    cairo_restore(cr);
}

bitmap_art paint_card(const art_request& rq, const ELEMENT_NEEDLE& card, const ELEMENT_NEEDLE& pointer)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point p = pixel_point(card.header.pivot);
    const double outer = rq.shape.width / 2.0 - 1;
    // The ring's inner edge hides under the course pointer's disc.
    const double inner = rq.gauge.shape(pointer.header.bitmap_id).width * 0.36 - 0.5;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(cr, p.x, p.y, outer, 0, 2 * std::numbers::pi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, inner, 0, 2 * std::numbers::pi);
    set_colour(cr, card_ring);
    cairo_fill(cr);
    // North at the top of the bitmap, bearings clockwise.
    for (int bearing = 0; bearing < 360; bearing += 5) {
        const bool ten = bearing % 10 == 0;
        const bool thirty = bearing % 30 == 0;
        radial_mark(cr, p, bearing - 90, outer - (thirty ? 12 : ten ? 9 : 5), outer - 1, ten ? 2.0 : 1.3, rmi_white);
    }
    static const char* const labels[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int i = 0; i < 12; ++i) {
        const bool cardinal = i % 3 == 0;
        select_font(cr, font_style::bold, cardinal ? 17 : 14);
        set_colour(cr, rmi_white);
        card_label(cr, p, i * 30.0, outer - 22, labels[i]);
    }
    art.rules.underlay = to_rgb8(display_black);
    return art;
}

bitmap_art paint_course_pointer(const art_request& rq, const ELEMENT_NEEDLE& pointer, const ELEMENT_SPRITE& bar)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point p = pixel_point(pointer.header.pivot);
    const double disc = rq.shape.width * 0.36;
    set_colour(cr, pointer_disc);
    cairo_arc(cr, p.x, p.y, disc, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    set_colour(cr, rmi_white);
    // Arrowhead at the top, beyond where the bar can reach.
    const double bar_half = rq.gauge.shape(bar.header.bitmap_id).height * 0.19;
    const double head_tip = disc - 3;
    const double head_base = disc - 20;
    cairo_move_to(cr, p.x, p.y - head_tip);
    cairo_line_to(cr, p.x - 9, p.y - head_base);
    cairo_line_to(cr, p.x - 3, p.y - head_base);
    cairo_line_to(cr, p.x - 3, p.y - bar_half - 1);
    cairo_line_to(cr, p.x + 3, p.y - bar_half - 1);
    cairo_line_to(cr, p.x + 3, p.y - head_base);
    cairo_line_to(cr, p.x + 9, p.y - head_base);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Tail bar at the bottom.
    cairo_rectangle(cr, p.x - 3, p.y + bar_half + 1, 6, disc - 4 - bar_half - 1);
    cairo_fill(cr);
    // Two dots each side: half and full deflection of the bar.
    const double full = full_scale_deviation * std::fabs(bar.scale_x);
    for (double d : {-full, -full / 2, full / 2, full}) {
        cairo_arc(cr, p.x + d, p.y, 3.4, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    art.rules.underlay = to_rgb8(pointer_disc);
    art.rules.min_alpha = 0;
    return art;
}

bitmap_art paint_aircraft(const art_request& rq, const ELEMENT_NEEDLE& symbol)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point p = pixel_point(symbol.header.pivot);
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    // Nose up: fuselage, swept wings, tailplane.
    cairo_move_to(cr, 0, -16);
    cairo_curve_to(cr, 2.2, -14, 2.2, -10, 2.2, -6);
    cairo_line_to(cr, 15, 1);
    cairo_line_to(cr, 15, 4);
    cairo_line_to(cr, 2.2, 1);
    cairo_line_to(cr, 1.6, 10);
    cairo_line_to(cr, 6, 13);
    cairo_line_to(cr, 6, 15.5);
    cairo_line_to(cr, 0, 14);
    cairo_line_to(cr, -6, 15.5);
    cairo_line_to(cr, -6, 13);
    cairo_line_to(cr, -1.6, 10);
    cairo_line_to(cr, -2.2, 1);
    cairo_line_to(cr, -15, 4);
    cairo_line_to(cr, -15, 1);
    cairo_line_to(cr, -2.2, -6);
    cairo_curve_to(cr, -2.2, -10, -2.2, -14, 0, -16);
    cairo_close_path(cr);
    set_colour(cr, colour::of(58, 60, 64));
    cairo_fill_preserve(cr);
    set_colour(cr, rmi_white);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
    art.rules.underlay = to_rgb8(pointer_disc);
    return art;
}

bitmap_art paint_deviation_bar(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    // Laid on the texture's centre, width / 2 and height / 2.
    const double cx = rq.shape.width / 2.0, cy = rq.shape.height / 2.0;
    constexpr double bar_width = 6, bar_height = 77;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, rmi_white);
    cairo_rectangle(cr, std::round(cx - bar_width / 2), std::round(cy - bar_height / 2), bar_width, bar_height);
    cairo_fill(cr);
    return art;
}

// The mask: near-black over the course pointer's disc, where the bar shows.
bitmap_art paint_bar_mask(const art_request& rq, const ELEMENT_SPRITE& bar, const ELEMENT_NEEDLE& pointer)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point centre = pixel_point(bar.header.pivot);
    const double radius = rq.gauge.shape(pointer.header.bitmap_id).width * 0.36 + 1.5;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, palette::window_black);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    return art;
}

bitmap_art paint_heading_marker(const art_request& rq, const ELEMENT_NEEDLE& marker, const ELEMENT_NEEDLE& card)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point p = pixel_point(marker.header.pivot);
    const double card_radius = rq.gauge.shape(card.header.bitmap_id).width / 2.0;
    const double top = rq.shape.height / 2.0 - 1;
    set_colour(cr, rmi_white);
    cairo_move_to(cr, p.x, p.y - card_radius + 1);
    cairo_line_to(cr, p.x - 7, p.y - top);
    cairo_line_to(cr, p.x + 7, p.y - top);
    cairo_close_path(cr);
    cairo_fill(cr);
    art.rules.underlay = to_rgb8(display_black);
    return art;
}

bitmap_art paint_flag(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    if (rq.part() == 0) {
        return art;  // no flag: nothing drawn
    }
    cairo_t* cr = art.picture.cr();
    set_colour(cr, rmi_white);
    cairo_paint(cr);
    set_colour(cr, palette::limit_red);
    cairo_set_line_width(cr, 3.5);
    for (double x = -rq.shape.height; x < rq.shape.width + rq.shape.height; x += 7) {
        cairo_move_to(cr, x, rq.shape.height);
        cairo_line_to(cr, x + rq.shape.height, 0);
    }
    cairo_stroke(cr);
    return art;
}

}  // namespace

bitmap_art paint_rmi(const art_request& rq)
{
    const auto& card = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 0);
    const auto& pointer = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 1);
    const auto& symbol = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 2);
    const auto& marker = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE, 3);
    const auto& bar = rq.gauge.nth_of_kind<ELEMENT_SPRITE>(ELEMENT_TYPE_SPRITE);
    const ELEMENT_HEADER* element = &rq.element();
    if (element == &rq.gauge.root()) {
        return paint_face(rq);
    }
    if (element == &card.header) {
        return paint_card(rq, card, pointer);
    }
    if (element == &pointer.header) {
        return paint_course_pointer(rq, pointer, bar);
    }
    if (element == &symbol.header) {
        return paint_aircraft(rq, symbol);
    }
    if (element == &bar.header) {
        return rq.part() == 0 ? paint_deviation_bar(rq) : paint_bar_mask(rq, bar, pointer);
    }
    if (element == &marker.header) {
        return paint_heading_marker(rq, marker, card);
    }
    if (element->kind == ELEMENT_TYPE_ICON) {
        return paint_flag(rq);
    }
    throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
}

}  // namespace art
