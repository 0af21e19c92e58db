#pragma once

// The instrument look shared by every gauge: matte dark dials, light marks,
// softly shaded bezels, screws, and the needle shapes, all in Cairo.

#include "canvas.h"
#include "gauge_records.h"

#include <string_view>

namespace art {

struct point {
    double x = 0, y = 0;
};

inline point as_point(PIXPOINT p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The point `radius` from `centre` at `degrees` clockwise from +x (y down).
point polar(point centre, double degrees, double radius);

namespace palette {
inline constexpr colour dial = colour::of(30, 31, 33);          // matte black-grey face
inline constexpr colour dial_blue = colour::of(34, 42, 52);     // dark blue-grey face
inline constexpr colour mark = colour::of(238, 238, 230);       // white marks and numerals
inline constexpr colour mark_dim = colour::of(150, 152, 150);   // faint printing
inline constexpr colour bezel = colour::of(62, 64, 68);
inline constexpr colour panel = colour::of(32, 36, 40);         // what the gauges sit on
inline constexpr colour needle_white = colour::of(245, 245, 240);
inline constexpr colour needle_grey = colour::of(200, 202, 205);
inline constexpr colour hub_dark = colour::of(44, 45, 48);
inline constexpr colour limit_red = colour::of(214, 40, 36);
inline constexpr colour caution_yellow = colour::of(240, 196, 40);
inline constexpr colour arc_green = colour::of(40, 170, 70);
inline constexpr colour window_black = colour::of(1, 1, 1);
}  // namespace palette

inline constexpr rgb8 to_rgb8(colour c)
{
    return {static_cast<uint8_t>(c.r * 255 + 0.5), static_cast<uint8_t>(c.g * 255 + 0.5),
            static_cast<uint8_t>(c.b * 255 + 0.5)};
}

// A round bezel ring from r_outer in to r_inner, lit from the upper left,
// with a recessed lip where it meets the dial.
void round_bezel(cairo_t* cr, point centre, double r_outer, double r_inner, colour base = palette::bezel);
// A matte dial disc, faintly lighter towards its middle.
void matte_dial(cairo_t* cr, point centre, double radius, colour base = palette::dial);
// A shaded square-cornered plate (instrument housings, panels).
void plate(cairo_t* cr, double x, double y, double w, double h, double corner, colour base);

// A scale mark along the radius at `degrees`, from r0 out to r1.
void radial_mark(cairo_t* cr, point centre, double degrees, double r0, double r1, double width, colour c = palette::mark);
// Upright text with its ink centred `radius` from the centre at `degrees`.
void text_at(cairo_t* cr, point centre, double degrees, double radius, std::string_view text);
// Upright text just outside (beyond) or inside (within) the circle of
// `radius`: its ink box touches the circle on the ray at `degrees`.
void text_beyond(cairo_t* cr, point centre, double degrees, double radius, std::string_view text);
void text_within(cairo_t* cr, point centre, double degrees, double radius, std::string_view text);
// An arc band along the scale between two directions, clockwise.
void scale_arc(cairo_t* cr, point centre, double from_degrees, double to_degrees, double r0, double r1, colour c);

void screw_head(cairo_t* cr, point centre, double radius, double slot_degrees);
// A soft sheen across the upper part of a round face, as light on its glass.
void glass_sheen(cairo_t* cr, point centre, double radius, double strength);
// The small italic maker's word on a face.
void maker_logo(cairo_t* cr, double x, double y, double size, colour c = palette::mark_dim);

// A needle lying along +x from its pivot to the bitmap's right edge.
struct needle_shape {
    point pivot;
    double tip_x = 0;        // the blade ends here
    double blade_root = 0;   // blade width where it leaves the hub
    double blade_tip = 0;    // width at the tip
    double tail_length = 0;  // behind the pivot
    double tail_width = 0;
    double hub_radius = 0;
    colour blade = palette::needle_white;
    colour tail = palette::hub_dark;
    colour hub = palette::hub_dark;
    double hole_radius = 0;  // a hole through the hub at the pivot, 0 for none
};
void draw_needle(cairo_t* cr, const needle_shape& shape);

// A domed round cap, lit from the upper left.
void hub_cap(cairo_t* cr, point centre, double radius, colour base);

}  // namespace art
