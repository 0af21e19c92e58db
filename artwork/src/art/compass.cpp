// Compass: a heading strip sliding behind a window in a dark housing. The
// strip is laid out for the moving image's own range: the value v stands
// under the window's middle at column (window / 2) + the strip's offset.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <string>

namespace art {
namespace {

constexpr colour strip_blue = colour::of(24, 46, 104);
constexpr colour strip_white = colour::of(238, 240, 245);
constexpr colour housing = colour::of(40, 42, 46);

struct strip_layout {
    double min, max;
    int strip, window;
    // The host holds the strip at its ends outside the range; the strip
    // itself runs on at the same scale to its edges.
    double column(double value) const
    {
        const double at_min = render::strip_offset(min, min, max, strip, window);
        const double at_max = render::strip_offset(max, min, max, strip, window);
        return window / 2.0 + at_min + (value - min) * (at_max - at_min) / (max - min);
    }
    // The value whose mark stands at a column, for the strip's ends.
    double value_at(double column) const { return min + (column - window / 2.0) * (max - min) / (strip - window); }
};

strip_layout layout_of(const art_request& rq, const ELEMENT_MOVING_IMAGE& strip)
{
    return {strip.min_x, strip.max_x, rq.gauge.shape(strip.header.bitmap_id).width,
            rq.gauge.shape(strip.header.bitmap_id + 1).width};
}

const char* heading_label(int degrees)
{
    static const char* const labels[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    return labels[((degrees / 30) % 12 + 12) % 12];
}

bitmap_art paint_strip(const art_request& rq, const strip_layout& layout)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    set_colour(cr, strip_blue);
    cairo_paint(cr);
    const double h = rq.shape.height;
    const int first = static_cast<int>(std::ceil(layout.value_at(0) / 5)) * 5;
    const int last = static_cast<int>(std::floor(layout.value_at(rq.shape.width) / 5)) * 5;
    for (int v = first; v <= last; v += 5) {
        const double x = layout.column(v);
        const bool ten = v % 10 == 0;
        set_colour(cr, strip_white);
        cairo_set_line_width(cr, ten ? 2.2 : 1.5);
        cairo_move_to(cr, x, ten ? h * 0.64 : h * 0.78);
        cairo_line_to(cr, x, h);
        cairo_stroke(cr);
        if (v % 30 == 0) {
            const bool cardinal = v % 90 == 0;
            select_font(cr, font_style::bold, cardinal ? 26 : 21);
            text_on_baseline(cr, heading_label(v), x, h * 0.52);
        }
    }
    return art;
}

// The window: near-black throughout, so the strip shows everywhere, crossed
// by the light index line.
bitmap_art paint_window(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, palette::window_black);
    cairo_paint(cr);
    cairo_restore(cr);
    // Drawn without anti-aliasing: an edge blended towards the near-black
    // would show over the strip as a dark fringe.
    constexpr double top_column = 50, bottom_column = 46;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, colour::of(250, 226, 140));
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, top_column + 0.5, 0);
    cairo_line_to(cr, bottom_column + 0.5, rq.shape.height);
    cairo_stroke(cr);
    art.rules.min_alpha = 0;
    return art;
}

bitmap_art paint_face(const art_request& rq, const ELEMENT_MOVING_IMAGE& strip)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const double w = rq.shape.width, h = rq.shape.height;
    plate(cr, 1, 1, w - 2, h - 2, 14, housing);
    screw_head(cr, {14, 14}, 6, 30);
    screw_head(cr, {w - 14, 14}, 6, 120);
    // The window's frame, and behind the strip the same blue, seen in the
    // rows the strip leaves below it.
    const bitmap_shape window = rq.gauge.shape(strip.header.bitmap_id + 1);
    const double x = strip.header.position.x, y = strip.header.position.y;
    plate(cr, x - 7, y - 7, window.width + 14, window.height + 14, 8, colour::of(24, 25, 28));
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, strip_blue.mixed(colour::of(10, 10, 12), 0.5));
    cairo_rectangle(cr, x - 1, y - 1, window.width + 2, window.height + 2);
    cairo_fill(cr);
    cairo_restore(cr);
    select_font(cr, font_style::bold, 11);
    set_colour(cr, palette::mark_dim);
    text_on_baseline(cr, "COMPASS", w / 2, y + window.height + 26);
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

}  // namespace

bitmap_art paint_compass(const art_request& rq)
{
    const auto& strip = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE);
    if (&rq.element() == &rq.gauge.root()) {
        return paint_face(rq, strip);
    }
    if (&rq.element() == &strip.header) {
        return rq.part() == 0 ? paint_strip(rq, layout_of(rq, strip)) : paint_window(rq);
    }
    throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
}

}  // namespace art
