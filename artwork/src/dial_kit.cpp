/*
 * Paints the parts of an instrument as layers of Cairo fills and strokes, later ones covering
 * earlier ones, so callers draw from the back forwards. Directions are in degrees and go through
 * polar or radians_per_degree; y grows downwards, so angles run clockwise. The shape functions
 * wrap their changes in cairo_save and cairo_restore, which keeps colours, line widths and
 * operators from reaching the caller. The functions that place text round a dial use the font
 * already selected on the context.
 */
#include "dial_kit.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr double radians_per_degree = std::numbers::pi / 180.0;

// Factors above 1 lighten and those below 1 darken; only the upper end is clamped, so factors must
// not be negative. Alpha is kept. A channel of 0.6 times 1.9 would be 1.14 and stops at 1.
colour scaled(colour c, double factor)
{
    return {std::fmin(c.r * factor, 1.0), std::fmin(c.g * factor, 1.0), std::fmin(c.b * factor, 1.0), c.a};
}

void add_stop(cairo_pattern_t* p, double offset, colour c)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

}  // namespace

// From (50, 50), 90 degrees and radius 10 give (50, 60), which is below the centre on screen.
point polar(point centre, double degrees, double radius)
{
    const double a = degrees * radians_per_degree;
    return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

// Paints whole discs, not hollow rings: the area inside r_inner is covered too, so the dial has to
// be drawn afterwards.
void round_bezel(cairo_t* cr, point centre, double r_outer, double r_inner, colour base)
{
    cairo_save(cr);
    // Outer ring: light from the upper left, falling off to the lower right.
    cairo_pattern_t* ring = cairo_pattern_create_linear(centre.x - r_outer, centre.y - r_outer, centre.x + r_outer,
                                                        centre.y + r_outer);
    // The gradient runs between corners of the square round the ring, so the ring itself spans
    // only about 0.15 to 0.85 of it and never shows the end shades in full.
    add_stop(ring, 0.0, scaled(base, 1.9));
    add_stop(ring, 0.45, scaled(base, 1.1));
    add_stop(ring, 1.0, scaled(base, 0.45));
    cairo_set_source(cr, ring);
    cairo_arc(cr, centre.x, centre.y, r_outer, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // The context holds its own reference to the source, so this drops only the one made here.
    cairo_pattern_destroy(ring);

    // A dark edge round the outside, so the ring stands off the panel.
    cairo_set_line_width(cr, 1.2);
    set_colour(cr, scaled(base, 0.35));
    // Half the 1.2 line width is taken off the radius, so the stroke's outer side ends at r_outer.
    cairo_arc(cr, centre.x, centre.y, r_outer - 0.6, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);

    // Recessed lip: shaded the other way round.
    const double lip = std::fmax(2.0, (r_outer - r_inner) * 0.35);
    // The lip takes 35% of the ring but at least 2 units: radii 100 and 90 give 3.5, while 100 and
    // 95 would give 1.75 and get 2.
    cairo_pattern_t* inner = cairo_pattern_create_linear(centre.x - r_inner, centre.y - r_inner, centre.x + r_inner,
                                                         centre.y + r_inner);
    add_stop(inner, 0.0, scaled(base, 0.4));
    add_stop(inner, 1.0, scaled(base, 1.5));
    cairo_set_source(cr, inner);
    cairo_arc(cr, centre.x, centre.y, r_inner + lip, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(inner);
    cairo_restore(cr);
}

void matte_dial(cairo_t* cr, point centre, double radius, colour base)
{
    cairo_save(cr);
    // The light spot sits a little above the centre. The base colour is reached at 0.8 of the way
    // out, and the rest darkens towards the rim.
    cairo_pattern_t* face = cairo_pattern_create_radial(centre.x, centre.y - radius * 0.2, radius * 0.1, centre.x,
                                                        centre.y, radius);
    add_stop(face, 0.0, scaled(base, 1.18));
    add_stop(face, 0.8, base);
    add_stop(face, 1.0, scaled(base, 0.72));
    cairo_set_source(cr, face);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    cairo_restore(cr);
}

void plate(cairo_t* cr, double x, double y, double w, double h, double corner, colour base)
{
    cairo_save(cr);
    // Starts without a current point; otherwise Cairo would draw a line from an earlier one to the
    // first corner.
    cairo_new_sub_path(cr);
    // Four quarter circles, clockwise from the top right; Cairo joins each to the next with a
    // straight side.
    cairo_arc(cr, x + w - corner, y + corner, corner, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - corner, y + h - corner, corner, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + corner, y + h - corner, corner, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + corner, y + corner, corner, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(x, y, x + w * 0.3, y + h);
    add_stop(shade, 0.0, scaled(base, 1.35));
    add_stop(shade, 1.0, scaled(base, 0.8));
    cairo_set_source(cr, shade);
    // Keeps the outline for the edge stroke below, which lies half outside it, 0.75 units beyond
    // the given box.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    cairo_set_line_width(cr, 1.5);
    set_colour(cr, scaled(base, 0.55));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void radial_mark(cairo_t* cr, point centre, double degrees, double r0, double r1, double width, colour c)
{
    const point a = polar(centre, degrees, r0);
    const point b = polar(centre, degrees, r1);
    cairo_save(cr);
    set_colour(cr, c);
    cairo_set_line_width(cr, width);
    // Butt caps end the mark exactly at r0 and r1; other caps would lengthen it.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void text_at(cairo_t* cr, point centre, double degrees, double radius, std::string_view text)
{
    const point p = polar(centre, degrees, radius);
    text_centred(cr, text, p.x, p.y);
}

namespace {

// Half the extent of a w x h box along the direction at `degrees`.
double half_extent(double degrees, text_size size)
{
    const double a = degrees * radians_per_degree;
    // Projects the box onto the ray. A 20 x 10 text needs 10 at 0 degrees, 5 at 90 and about 10.6
    // at 45, where a corner leads.
    return std::fabs(std::cos(a)) * size.width / 2 + std::fabs(std::sin(a)) * size.height / 2;
}

}  // namespace

void text_beyond(cairo_t* cr, point centre, double degrees, double radius, std::string_view text)
{
    // Measured and drawn with the same font, so select the font before the call. Moving the centre
    // out by the half extent leaves the text's near side at `radius`.
    text_at(cr, centre, degrees, radius + half_extent(degrees, measure(cr, text)), text);
}

void text_within(cairo_t* cr, point centre, double degrees, double radius, std::string_view text)
{
    // The mirror case: the centre moves inwards, so the far side of the text ends at `radius`.
    text_at(cr, centre, degrees, radius - half_extent(degrees, measure(cr, text)), text);
}

void scale_arc(cairo_t* cr, point centre, double from_degrees, double to_degrees, double r0, double r1, colour c)
{
    cairo_save(cr);
    set_colour(cr, c);
    // The path is not part of what cairo_save keeps, so leftovers from the caller are dropped
    // here.
    cairo_new_path(cr);
    // Out along r1 clockwise and back along r0 the other way, making one closed band. Cairo adds
    // or takes off full turns as needed, so 300 to 60 degrees is a 120 degree band across +x.
    cairo_arc(cr, centre.x, centre.y, r1, from_degrees * radians_per_degree, to_degrees * radians_per_degree);
    cairo_arc_negative(cr, centre.x, centre.y, r0, to_degrees * radians_per_degree, from_degrees * radians_per_degree);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void screw_head(cairo_t* cr, point centre, double radius, double slot_degrees)
{
    cairo_save(cr);
    cairo_pattern_t* head = cairo_pattern_create_radial(centre.x - radius * 0.35, centre.y - radius * 0.35, radius * 0.1,
                                                        centre.x, centre.y, radius);
    add_stop(head, 0.0, colour::of(190, 192, 196));
    add_stop(head, 1.0, colour::of(70, 72, 76));
    cairo_set_source(cr, head);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(head);
    set_colour(cr, colour::of(40, 40, 44));
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, centre.x, centre.y, radius - 0.4, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
    // The slot runs through the centre to the opposite side, so 30 and 210 degrees look the same.
    const point a = polar(centre, slot_degrees, radius * 0.8);
    const point b = polar(centre, slot_degrees + 180, radius * 0.8);
    // A radius of 5 gives a slot 1.4 wide; a radius of 4 would give 1.12 and is held at 1.2 to
    // stay visible.
    cairo_set_line_width(cr, std::fmax(1.2, radius * 0.28));
    set_colour(cr, colour::of(30, 30, 34));
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void glass_sheen(cairo_t* cr, point centre, double radius, double strength)
{
    cairo_save(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    // Confines the sheen to the round face and also empties the path, so the ellipse below starts
    // clean.
    cairo_clip(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(centre.x, centre.y - radius, centre.x, centre.y + radius * 0.2);
    add_stop(sheen, 0.0, colour{1, 1, 1, strength});
    add_stop(sheen, 1.0, colour{1, 1, 1, 0});
    cairo_set_source(cr, sheen);
    // The scaling is needed only while the arc is added. Restoring undoes it but keeps the path,
    // which stays an ellipse.
    cairo_save(cr);
    cairo_translate(cr, centre.x, centre.y - radius * 0.35);
    cairo_scale(cr, 1.0, 0.62);
    // The ellipse ends about 0.22 of the radius below the centre, just past the point at 0.2 where
    // the gradient has faded to nothing, so no lower edge shows.
    cairo_arc(cr, 0, 0, radius * 0.92, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
}

void maker_logo(cairo_t* cr, double x, double y, double size, colour c)
{
    cairo_save(cr);
    // The font belongs to the saved state, so the caller's own choice is back after the restore.
    select_font(cr, font_style::bold_italic, size);
    set_colour(cr, c);
    text_centred(cr, "ZEL", x, y);
    cairo_restore(cr);
}

void draw_needle(cairo_t* cr, const needle_shape& s)
{
    cairo_save(cr);
    const point p = s.pivot;
    // Tail: behind the pivot, squared off with rounded corners.
    if (s.tail_length > 0) {
        set_colour(cr, s.tail);
        cairo_move_to(cr, p.x, p.y - s.tail_width / 2);
        // The straight part stops half a tail width short and the half circle fills the rest: a
        // tail 20 long and 6 wide is straight for 17, and its round end reaches 20 behind the
        // pivot.
        cairo_line_to(cr, p.x - s.tail_length + s.tail_width / 2, p.y - s.tail_width / 2);
        cairo_arc_negative(cr, p.x - s.tail_length + s.tail_width / 2, p.y, s.tail_width / 2, -std::numbers::pi / 2,
                           -1.5 * std::numbers::pi);
        cairo_line_to(cr, p.x, p.y + s.tail_width / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Blade: tapering from the hub to a tip cut square at the bitmap's edge,
    // so that its last pixels are as solid as the rest.
    set_colour(cr, s.blade);
    // Starts at the pivot itself, so the hub painted next hides the joint between blade and tail.
    cairo_move_to(cr, p.x, p.y - s.blade_root / 2);
    cairo_line_to(cr, s.tip_x, p.y - s.blade_tip / 2);
    cairo_line_to(cr, s.tip_x, p.y + s.blade_tip / 2);
    cairo_line_to(cr, p.x, p.y + s.blade_root / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    if (s.hub_radius > 0) {
        set_colour(cr, s.hub);
        cairo_arc(cr, p.x, p.y, s.hub_radius, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    if (s.hole_radius > 0) {
        // Clears the pixels back to alpha 0, so flatten leaves them transparent. It must come
        // last, or a later layer would fill the hole again; the restore brings back the normal
        // operator.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_arc(cr, p.x, p.y, s.hole_radius, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void hub_cap(cairo_t* cr, point centre, double radius, colour base)
{
    cairo_save(cr);
    cairo_pattern_t* dome = cairo_pattern_create_radial(centre.x - radius * 0.35, centre.y - radius * 0.4, radius * 0.05,
                                                        centre.x, centre.y, radius);
    // The highlight sits up and to the left of the centre; bright base colours reach full white
    // channels here because scaled clamps them.
    add_stop(dome, 0.0, scaled(base, 2.2));
    add_stop(dome, 0.55, base);
    add_stop(dome, 1.0, scaled(base, 0.55));
    cairo_set_source(cr, dome);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(dome);
    cairo_restore(cr);
}

}  // namespace art
