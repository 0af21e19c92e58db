// Altimeter: a needle once round per 1000 over numerals 0 to 9, a counter of
// three drums beside a printed 00, and a text window below it.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr double feet_per_numeral = 100;
constexpr colour alt_dial = colour::of(28, 29, 31);
constexpr colour drum_white = colour::of(242, 242, 238);
// The darkest colour the 5-5-5 face can carry: the counter window and the
// drums behind it read as one black.
constexpr colour drum_black = colour::of(8, 8, 8);

// The digit drums: cell n of the strip is what the window shows for the
// whole value n; its glyph keeps two rows clear above and three below.
constexpr int cell_glyph_top = 2;
constexpr int cell_glyph_rows = 20;
// The hundreds drum: a digit every 24 rows, 17 rows high, digit k from row
// 16 + 24k. The pitch is a touch under the range's 24.12 rows per hundred,
// so that the 0 reads in nearly the same place at both ends of the strip:
// 16 rows down the window, level with the printed 00.
constexpr int hundreds_pitch = 24;
constexpr int hundreds_first_row = 16;
constexpr int hundreds_glyph_rows = 17;

// Draws a digit whose ink fills `rows` rows from `top`, centred across.
void drum_digit(cairo_t* cr, const std::string& digit, double centre_x, double top, double rows)
{
    // Size the face so that the tallest digit's ink (the round ones
    // overshoot) fills the rows, less a little for the anti-aliased edge.
    select_font(cr, font_style::bold, 100);
    const double tallest = measure(cr, "0").height;
    select_font(cr, font_style::bold, 100 * (rows - 0.6) / tallest);
    set_colour(cr, drum_white);
    text_centred(cr, digit, centre_x, top + rows / 2);
}

void flat_fill(cairo_t* cr, int width, int height, colour c)
{
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, c);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

int cell_top(const ELEMENT_MOVING_IMAGE& drum, const art_request& rq, int value)
{
    const int strip = rq.gauge.shape(drum.header.bitmap_id).height;
    const int window = rq.gauge.shape(drum.header.bitmap_id + 1).height;
    return static_cast<int>(std::lround(render::strip_offset(value, drum.min_y, drum.max_y, strip, window)));
}

bitmap_art paint_digit_strip(const art_request& rq, const ELEMENT_MOVING_IMAGE& drum, bool hatched_zero)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    flat_fill(cr, rq.shape.width, rq.shape.height, drum_black);
    const int window = rq.gauge.shape(drum.header.bitmap_id + 1).height;
    const int cells = rq.shape.height / window;
    for (int n = 0; n < cells; ++n) {
        const int digit = n % 10;
        const int top = cell_top(drum, rq, n);
        if (hatched_zero && digit == 0) {
            // Red and white diagonal hatching where the digit would be 0.
            cairo_save(cr);
            cairo_rectangle(cr, 0, top, rq.shape.width, window);
            cairo_clip(cr);
            set_colour(cr, palette::mark);
            cairo_paint(cr);
            set_colour(cr, palette::limit_red);
            cairo_set_line_width(cr, 4.2);
            for (double x = -window; x < rq.shape.width + window; x += 8.5) {
                cairo_move_to(cr, x, top + window);
                cairo_line_to(cr, x + window, top);
            }
            cairo_stroke(cr);
            cairo_restore(cr);
            continue;
        }
        drum_digit(cr, std::to_string(digit), rq.shape.width / 2.0, top + cell_glyph_top, cell_glyph_rows);
    }
    art.rules.min_alpha = 0;
    return art;
}

bitmap_art paint_hundreds_strip(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    flat_fill(cr, rq.shape.width, rq.shape.height, drum_black);
    // Cut to the strip, the 9 above the first 0 and the 1 below the last
    // show only in part.
    for (int k = -1; k <= 11; ++k) {
        const int digit = (k + 10) % 10;
        drum_digit(cr, std::to_string(digit), rq.shape.width / 2.0, hundreds_first_row + hundreds_pitch * k,
                   hundreds_glyph_rows);
    }
    art.rules.min_alpha = 0;
    return art;
}

bitmap_art paint_window(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    flat_fill(art.picture.cr(), rq.shape.width, rq.shape.height, palette::window_black);
    return art;
}

struct box {
    double left, top, right, bottom;
};

box window_box(const art_request& rq, const ELEMENT_MOVING_IMAGE& drum)
{
    const bitmap_shape window = rq.gauge.shape(drum.header.bitmap_id + 1);
    return {double(drum.header.position.x), double(drum.header.position.y), double(drum.header.position.x + window.width),
            double(drum.header.position.y + window.height)};
}

void rounded_rect(cairo_t* cr, box b, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.right - r, b.top + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, b.right - r, b.bottom - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, b.left + r, b.bottom - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, b.left + r, b.top + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
}

// A near-black window cut into the dial with a shaded rim.
void counter_window(cairo_t* cr, box b)
{
    const box rim{b.left - 2.5, b.top - 2.5, b.right + 2.5, b.bottom + 2.5};
    rounded_rect(cr, rim, 4.5);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, rim.top, 0, rim.bottom);
    cairo_pattern_add_color_stop_rgb(shade, 0, 0.08, 0.08, 0.09);
    cairo_pattern_add_color_stop_rgb(shade, 1, 0.42, 0.43, 0.45);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    rounded_rect(cr, b, 2.5);
    set_colour(cr, drum_black);
    cairo_fill(cr);
}

bitmap_art paint_face(const art_request& rq, const needle_scale& scale)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point c = scale.centre();
    // The dial leaves the two top rows clear; all below it is clear too.
    const double outer = c.y - 2;
    const double dial = outer - 8;
    const double reach = needle_reach(scale.needle(), rq.gauge);
    round_bezel(cr, c, outer, dial);
    matte_dial(cr, c, dial, alt_dial);

    const double mark_outer = reach + 6;
    for (int half = 0; half < 20; ++half) {
        const bool numeral = half % 2 == 0;
        radial_mark(cr, c, scale.degrees(half * feet_per_numeral / 2), numeral ? reach - 12 : reach - 4, mark_outer,
                    numeral ? 3.4 : 2.2);
    }
    // Fine marks every 20 feet between them.
    for (int twenty = 0; twenty < 50; ++twenty) {
        if (twenty % 5 != 0) {
            radial_mark(cr, c, scale.degrees(twenty * 20.0), reach - 3, mark_outer, 1.2, palette::mark_dim);
        }
    }
    select_font(cr, font_style::bold, 24);
    set_colour(cr, palette::mark);
    for (int numeral = 0; numeral < 10; ++numeral) {
        text_within(cr, c, scale.degrees(numeral * feet_per_numeral), reach - 15, std::to_string(numeral));
    }

    const auto& hundreds = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE, 0);
    const auto& thousands = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE, 1);
    const auto& ten_thousands = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE, 2);
    const auto& text = rq.gauge.nth_of_kind<ELEMENT_STRING>(ELEMENT_TYPE_STRING);
    const box h = window_box(rq, hundreds);
    const box t = window_box(rq, thousands);
    const box tt = window_box(rq, ten_thousands);

    // The counter: one window round the drums and the printed 00.
    const double zeros_left = h.right + 4;
    select_font(cr, font_style::bold, 100);
    const text_size zeros_size = measure(cr, "00");
    const double zeros_width = zeros_size.width * (hundreds_glyph_rows - 0.6) / measure(cr, "0").height;
    const box counter{tt.left - 4, h.top - 3, zeros_left + zeros_width + 5, std::fmax(tt.bottom, h.bottom) + 3};
    counter_window(cr, counter);
    // A thin divider between the stepping drums and the rolling one.
    cairo_set_source_rgb(cr, 0.25, 0.26, 0.27);
    cairo_rectangle(cr, (t.right + h.left) / 2 - 0.5, counter.top + 3, 1, counter.bottom - counter.top - 6);
    cairo_fill(cr);
    const double digit_top = h.top + hundreds_first_row;
    drum_digit(cr, "0", zeros_left + zeros_width * 0.25, digit_top, hundreds_glyph_rows);
    drum_digit(cr, "0", zeros_left + zeros_width * 0.75, digit_top, hundreds_glyph_rows);

    // The text window under the counter: the text starts at its box's left.
    const render::text_placement placed = render::place_text(text);
    // Wide enough for the setting as it reads, 29.92.
    select_font(cr, font_style::regular, placed.em_pixels);
    const double text_right = placed.left + advance(cr, "29.92") + 4;
    const box text_window{placed.left - 5, double(text.header.position.y) - 1, std::fmax(counter.right, text_right),
                          double(text.header.position.y + text.box_height) + 1};
    counter_window(cr, text_window);

    select_font(cr, font_style::bold, 14);
    set_colour(cr, palette::mark);
    const point alt = polar(c, scale.degrees(0), reach - 47);
    text_centred(cr, "ALT", alt.x, alt.y);
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

bitmap_art paint_needle(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point pivot = pixel_point(needle.header.pivot);
    const double hub = std::fmin(pivot.x, rq.shape.height - pivot.y) - 1;
    const double tip = rq.shape.width;
    const double blade_start = pivot.x + (tip - pivot.x) * 0.42;
    set_colour(cr, palette::needle_white);
    // Thin shaft from the hub, then the broad blade to its point.
    cairo_rectangle(cr, pivot.x, pivot.y - 1.2, blade_start - pivot.x + 1, 2.4);
    cairo_fill(cr);
    cairo_move_to(cr, blade_start, pivot.y - 1.2);
    cairo_line_to(cr, blade_start + 6, pivot.y - 4);
    cairo_line_to(cr, tip - 12, pivot.y - 4);
    cairo_line_to(cr, tip, pivot.y - 1.1);
    cairo_line_to(cr, tip, pivot.y + 1.1);
    cairo_line_to(cr, tip - 12, pivot.y + 4);
    cairo_line_to(cr, blade_start + 6, pivot.y + 4);
    cairo_line_to(cr, blade_start, pivot.y + 1.2);
    cairo_close_path(cr);
    cairo_fill(cr);
    hub_cap(cr, pivot, hub, colour::of(70, 72, 76));
    art.rules.underlay = to_rgb8(alt_dial);
    return art;
}

}  // namespace

bitmap_art paint_altimeter(const art_request& rq)
{
    const ELEMENT_HEADER& element = rq.element();
    switch (element.kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return paint_face(rq, needle_scale(rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE)));
    case ELEMENT_TYPE_NEEDLE:
        return paint_needle(rq, reinterpret_cast<const ELEMENT_NEEDLE&>(element));
    case ELEMENT_TYPE_MOVING_IMAGE: {
        if (rq.part() == 1) {
            return paint_window(rq);
        }
        const auto& drum = reinterpret_cast<const ELEMENT_MOVING_IMAGE&>(element);
        const auto& hundreds = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE, 0);
        const auto& ten_thousands = rq.gauge.nth_of_kind<ELEMENT_MOVING_IMAGE>(ELEMENT_TYPE_MOVING_IMAGE, 2);
        if (&drum == &hundreds) {
            return paint_hundreds_strip(rq);
        }
        return paint_digit_strip(rq, drum, &drum == &ten_thousands);
    }
    default:
        throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
    }
}

}  // namespace art
