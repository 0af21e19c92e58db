// Vertical speed: thousands of feet per minute, zero at 9 o'clock, climb on
// the upper arc and descent on the lower, both running on to a shared 10 at
// 3 o'clock beyond the needle's stops.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <string>

namespace art {
namespace {

double normalised(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d <= -180.0) {
        d += 360.0;
    }
    return d;
}

struct vsi_mark {
    double value;  // feet per minute; climb positive
    bool major;
};

// Graduation in feet per minute: fine near zero, coarser further out, no
// marks at 5 and numbered thousands to 10.
std::vector<vsi_mark> vsi_marks()
{
    std::vector<vsi_mark> marks;
    for (int sign : {1, -1}) {
        for (int v = 100; v < 1000; v += 100) {
            marks.push_back({sign * double(v), false});
        }
        for (int v = 1200; v < 2000; v += 200) {
            marks.push_back({sign * double(v), false});
        }
        for (int v = 2500; v < 4000; v += 1000) {
            marks.push_back({sign * double(v), false});
        }
        for (int v : {1000, 2000, 3000, 4000, 6000, 8000}) {
            marks.push_back({sign * double(v), true});
        }
    }
    marks.push_back({0, true});
    return marks;
}

bitmap_art paint_face(const art_request& rq, const needle_scale& scale)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point c = scale.centre();
    const double outer = fitting_radius(c, rq.shape.width, rq.shape.height) - 0.5;
    const double dial = outer - 13;
    const double reach = needle_reach(scale.needle(), rq.gauge);
    round_bezel(cr, c, outer, dial);
    matte_dial(cr, c, dial);

    const double mark_outer = reach + 12;
    for (const vsi_mark& m : vsi_marks()) {
        const bool half = std::fmod(std::fabs(m.value), 1000.0) == 500.0;
        const double inner = m.major ? reach - 6 : (half ? reach - 4 : reach - 3);
        radial_mark(cr, c, scale.degrees(m.value), inner, mark_outer, m.major ? 3.0 : 1.6);
    }
    // Both arcs run on past the needle's stops to one 10 at 3 o'clock.
    const double ten = (normalised(scale.degrees(10000)) + normalised(scale.degrees(-10000))) / 2;
    radial_mark(cr, c, ten, reach - 6, mark_outer, 3.0);

    select_font(cr, font_style::bold, 17);
    set_colour(cr, palette::mark);
    const double numeral_radius = mark_outer + 3;
    for (int thousands : {1, 2, 3, 4, 6, 8}) {
        for (int sign : {1, -1}) {
            text_beyond(cr, c, scale.degrees(sign * thousands * 1000.0), numeral_radius, std::to_string(thousands));
        }
    }
    text_beyond(cr, c, scale.degrees(0), numeral_radius, "0");
    text_beyond(cr, c, ten, numeral_radius, "10");

    // Climb above the zero line, descent below it, each with its arrow.
    select_font(cr, font_style::bold, 11);
    const point up = polar(c, scale.degrees(400), reach - 30);
    const point down = polar(c, scale.degrees(-400), reach - 30);
    text_centred(cr, "UP", up.x, up.y);
    text_centred(cr, "DOWN", down.x, down.y);
    auto arrow = [&](point at, double direction) {
        cairo_move_to(cr, at.x - 4, at.y);
        cairo_line_to(cr, at.x + 4, at.y);
        cairo_line_to(cr, at.x, at.y + 6 * direction);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    arrow({up.x, up.y - 9}, -1);
    arrow({down.x, down.y + 9}, 1);

    // The unit legend on the right, clear of the needle's tail at zero.
    select_font(cr, font_style::bold, 10);
    text_on_baseline(cr, "1000 FT", c.x + 38, c.y - 9);
    text_on_baseline(cr, "PER MIN", c.x + 38, c.y + 17);
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

bitmap_art paint_needle(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    const point pivot = pixel_point(needle.header.pivot);
    draw_needle(art.picture.cr(), needle_shape{.pivot = pivot,
                                               .tip_x = double(rq.shape.width),
                                               .blade_root = 5,
                                               .blade_tip = 1.6,
                                               .tail_length = pivot.x - 1,
                                               .tail_width = 6,
                                               .hub_radius = rq.shape.height - pivot.y - 1,
                                               .blade = palette::needle_white,
                                               .tail = palette::hub_dark,
                                               .hub = palette::hub_dark});
    art.rules.underlay = to_rgb8(palette::dial);
    return art;
}

}  // namespace

bitmap_art paint_vsi(const art_request& rq)
{
    const auto& needle = rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE);
    switch (rq.chain_index()) {
    case 0:
        return paint_face(rq, needle_scale(needle));
    case 1:
        return paint_needle(rq, needle);
    default:
        throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
    }
}

}  // namespace art
