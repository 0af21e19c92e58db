// The engine pairs: thrust (left, right) and exhaust gas temperature (left,
// right). Both pairs share one needle and one hub cap drawing, and their
// faces the dark blue-grey dial with a light sheen.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr colour engine_dial = palette::dial_blue;
constexpr colour hub_blue_grey = colour::of(70, 84, 100);

struct engine_face {
    bitmap_art art;
    point centre;
    double dial = 0;   // radius of the dial inside the bezel
    double reach = 0;  // the needle's reach: the scale's radius
};

engine_face start_face(const art_request& rq, const needle_scale& scale)
{
    engine_face face{bitmap_art{canvas(rq.shape.width, rq.shape.height), {}, 256}, scale.centre(), 0, 0};
    cairo_t* cr = face.art.picture.cr();
    const double outer = fitting_radius(face.centre, rq.shape.width, rq.shape.height) - 0.5;
    face.dial = outer - 10;
    face.reach = needle_reach(scale.needle(), rq.gauge);
    round_bezel(cr, face.centre, outer, face.dial);
    matte_dial(cr, face.centre, face.dial, engine_dial);
    face.art.rules.underlay = to_rgb8(palette::panel);
    return face;
}

// The needle both pairs share: a dark grey tail with a hole at the pivot,
// a light grey pointer tapering to the bitmap's right edge.
bitmap_art paint_engine_needle(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    const point pivot = pixel_point(needle.header.pivot);
    const double below = rq.shape.height - pivot.y;
    draw_needle(art.picture.cr(), needle_shape{.pivot = pivot,
                                               .tip_x = double(rq.shape.width),
                                               .blade_root = 4.5,
                                               .blade_tip = 1.4,
                                               .tail_length = pivot.x - 0.5,
                                               .tail_width = 2 * below - 2,
                                               .hub_radius = below - 0.8,
                                               .blade = colour::of(214, 216, 220),
                                               .tail = colour::of(78, 80, 86),
                                               .hub = colour::of(78, 80, 86),
                                               .hole_radius = 1.6});
    art.rules.underlay = to_rgb8(engine_dial);
    return art;
}

// The hub cap, centred on the needle's pivot wherever the cap is placed.
bitmap_art paint_engine_hub(const art_request& rq, const ELEMENT_NEEDLE& needle)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    const point at = pixel_point(needle.header.position);
    const point centre{at.x - rq.element().position.x, at.y - rq.element().position.y};
    const double radius = fitting_radius(centre, rq.shape.width, rq.shape.height) - 0.5;
    hub_cap(art.picture.cr(), centre, radius, hub_blue_grey);
    art.rules.underlay = to_rgb8(engine_dial);
    return art;
}

// Thrust: 0 at the top to 50 at the left, three quarters of a turn; the
// table's last point is the 50.
constexpr double thrust_full_scale = 50;

bitmap_art paint_thrust_face(const art_request& rq, const needle_scale& scale)
{
    engine_face face = start_face(rq, scale);
    cairo_t* cr = face.art.picture.cr();
    const point c = face.centre;
    const double per_unit = scale.last_value() / thrust_full_scale;
    const double outer = face.reach + 8;
    // A tick every 2, one past 50; longer and numbered every 10.
    for (int unit = 0; unit <= thrust_full_scale + 2; unit += 2) {
        const bool major = unit % 10 == 0;
        radial_mark(cr, c, scale.degrees(unit * per_unit), major ? face.reach - 8 : face.reach - 3, outer,
                    major ? 3.2 : 1.8);
    }
    // The middle calibration point has its own mark (the 25).
    radial_mark(cr, c, scale.degrees(scale.calibration_values()[1]), face.reach - 5, outer, 2.2);
    select_font(cr, font_style::bold, 19);
    set_colour(cr, palette::mark);
    for (int unit = 0; unit <= thrust_full_scale; unit += 10) {
        text_within(cr, c, scale.degrees(unit * per_unit), face.reach - 12, std::to_string(unit));
    }
    maker_logo(cr, c.x, c.y - 52, 12);
    select_font(cr, font_style::bold, 14);
    set_colour(cr, palette::mark);
    text_on_baseline(cr, rq.caption, c.x, c.y - 26);
    select_font(cr, font_style::regular, 12);
    text_on_baseline(cr, "lbs x 100", c.x, c.y + 42);
    glass_sheen(cr, c, face.dial, 0.10);
    return std::move(face.art);
}

// Exhaust gas temperature: labels 2 to 12 a constant angle apart, the
// table's first point one label step before the 2 and its last at the 7.
constexpr int egt_first_point_label = 1;
constexpr int egt_last_point_label = 7;
constexpr int egt_last_label = 12;

struct egt_layout {
    const needle_scale& scale;
    double step = 0;  // degrees per label
    double first = 0;

    explicit egt_layout(const needle_scale& s) : scale(s)
    {
        first = s.degrees(s.first_value());
        step = (s.degrees(s.last_value()) - first) / (egt_last_point_label - egt_first_point_label);
    }
    double degrees(double label) const { return first + (label - egt_first_point_label) * step; }
};

bitmap_art paint_egt_face(const art_request& rq, const needle_scale& scale, bool right)
{
    engine_face face = start_face(rq, scale);
    cairo_t* cr = face.art.picture.cr();
    const point c = face.centre;
    const egt_layout layout(scale);
    const double outer = face.reach + 8;

    // Every calibration point has a mark of its own; the half-label ticks
    // give way where one falls close to such a mark.
    std::vector<double> calibration_labels;
    for (double v : scale.calibration_values()) {
        calibration_labels.push_back(egt_first_point_label + (scale.degrees(v) - layout.first) / layout.step);
    }
    auto near_calibration = [&](double label) {
        for (double l : calibration_labels) {
            if (std::fabs(l - label) < 0.2 && std::fabs(l - std::round(l)) > 0.01) {
                return true;
            }
        }
        return false;
    };
    for (double label = egt_first_point_label; label <= egt_last_label + 1e-9; label += 0.5) {
        const bool major = std::fmod(label, 1.0) == 0.0;
        if (!major && near_calibration(label)) {
            continue;
        }
        radial_mark(cr, c, layout.degrees(label), major ? face.reach - 8 : face.reach - 3, outer, major ? 3.0 : 1.8);
    }
    for (double label : calibration_labels) {
        if (std::fabs(label - std::round(label)) > 0.01) {
            radial_mark(cr, c, layout.degrees(label), face.reach - 4, outer, 2.2);
        }
    }
    // Red marks on the rim: just past the 7, and between the 9 and the 10.
    for (double label : {7.3, 9.5}) {
        radial_mark(cr, c, layout.degrees(label), outer - 7, outer + 2, 3.4, palette::limit_red);
    }

    select_font(cr, font_style::bold, 17);
    set_colour(cr, palette::mark);
    for (int label = 2; label <= egt_last_label; ++label) {
        std::string text = std::to_string(label);
        if (right && label >= 10) {
            // The glare has worn the print: nothing of the 10, a stroke of
            // the 11, the 0 of the 12's place.
            text = label == 10 ? "" : label == 11 ? "1" : "0";
        }
        if (!text.empty()) {
            text_within(cr, c, layout.degrees(label), face.reach - 11, text);
        }
    }
    maker_logo(cr, c.x + 40, c.y - 40, 12);
    select_font(cr, font_style::bold, 13);
    set_colour(cr, palette::mark);
    text_on_baseline(cr, "Temp", c.x, c.y + 32);
    text_on_baseline(cr, "\u00B0C", c.x, c.y + 48);
    select_font(cr, font_style::regular, 12);
    text_on_baseline(cr, "X 100", c.x, c.y + 63);
    glass_sheen(cr, c, face.dial, 0.10);
    if (right) {
        // Light across the glass over the upper right.
        cairo_save(cr);
        cairo_arc(cr, c.x, c.y, face.dial, 0, 2 * std::numbers::pi);
        cairo_clip(cr);
        cairo_pattern_t* glare = cairo_pattern_create_radial(c.x + face.dial * 0.5, c.y - face.dial * 0.55, 4, c.x + face.dial * 0.45,
                                                             c.y - face.dial * 0.5, face.dial * 0.62);
        cairo_pattern_add_color_stop_rgba(glare, 0.0, 1, 1, 1, 0.70);
        cairo_pattern_add_color_stop_rgba(glare, 0.45, 1, 1, 1, 0.32);
        cairo_pattern_add_color_stop_rgba(glare, 1.0, 1, 1, 1, 0.0);
        cairo_set_source(cr, glare);
        cairo_paint(cr);
        cairo_pattern_destroy(glare);
        cairo_restore(cr);
    }
    return std::move(face.art);
}

const ELEMENT_NEEDLE& only_needle(const art_request& rq)
{
    return rq.gauge.nth_of_kind<ELEMENT_NEEDLE>(ELEMENT_TYPE_NEEDLE);
}

[[noreturn]] void no_art(const art_request& rq)
{
    throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
}

}  // namespace

bitmap_art paint_thrust(const art_request& rq)
{
    const ELEMENT_NEEDLE& needle = only_needle(rq);
    switch (rq.chain_index()) {
    case 0:
        if (rq.caption.empty()) {
            throw art_error(rq.gauge.gauge_name() + ": the thrust face needs its caption (--caption)");
        }
        return paint_thrust_face(rq, needle_scale(needle));
    case 1:
        return paint_engine_needle(rq, needle);
    case 2:
        return paint_engine_hub(rq, needle);
    default:
        no_art(rq);
    }
}

bitmap_art paint_egt(const art_request& rq)
{
    const ELEMENT_NEEDLE& needle = only_needle(rq);
    switch (rq.chain_index()) {
    case 0:
        return paint_egt_face(rq, needle_scale(needle), rq.gauge.gauge_name() == "ZEL2_EGT_R");
    case 1:
        return paint_engine_needle(rq, needle);
    case 2:
        return paint_engine_hub(rq, needle);
    default:
        no_art(rq);
    }
}

}  // namespace art
