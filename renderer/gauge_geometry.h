#pragma once

// Where the host puts each moving element for a value. The artwork generator
// places marks with these same functions, so that a needle at a calibration
// value points exactly at its mark.
//
// Choices the gauges leave to the host, all made here:
// - Needle below its first calibration point: turned on backwards at the rate
//   of the first segment, as past the last point it turns on at the rate of
//   the last segment; a value that is not finite stands the needle on the
//   first point's direction.
// - Moving image value outside its range: held at the range's ends; not a
//   number: the minimum. A range whose ends are equal does not move.
// - Sprite: shifted by value x scale pixels along the texture's own x and y
//   axes (after its rotation, so the deviation bar deflects across itself),
//   and turned by value x scale degrees counter-clockwise: the heading and
//   course indicator's rotation scale of -1 turns its bar clockwise with the
//   course pointer, and its x scale of -60/127 moves the bar toward the
//   bar's left for a positive deflection.
// - Icon value outside 0 to count - 1, or not a number: no frame is drawn;
//   a fractional value shows the frame of its whole part.

#include "gauge_records.h"

#include <cstdint>

namespace render {

struct vector2 {
    double x = 0;
    double y = 0;
};

// Direction from one pixel to another, in degrees clockwise from +x on the
// screen (y grows downwards), in (-180, 180].
double direction_degrees(PIXPOINT from, PIXPOINT to);

// How far clockwise, in degrees, the needle bitmap (drawn pointing right)
// turns for `value`; not reduced to one turn.
double needle_rotation_degrees(const NONLINEARITY* table, int32_t count, PIXPOINT position, double value);
double needle_rotation_degrees(const ELEMENT_NEEDLE& needle, double value);

// The point `radius` pixels from the needle's position in the direction the
// needle points for `value`: where a scale mark for that value belongs.
vector2 point_at_value(const NONLINEARITY* table, int32_t count, PIXPOINT position, double value, double radius);

// How many pixels the strip's top (or left) edge lies above (or left of)
// the window's for `value`: 0 at the minimum, strip - window at the maximum.
double strip_offset(double value, double minimum, double maximum, int32_t strip_length, int32_t window_length);

struct sprite_placement {
    vector2 centre;             // gauge pixel on which the texture's centre lies, after the shift
    double rotation_clockwise;  // degrees
};

sprite_placement place_sprite(const ELEMENT_SPRITE& sprite, int32_t texture_width, int32_t texture_height,
                              double value_x, double value_y, double value_rotation);

// The frame to draw for an icon value, or -1 for none.
int32_t icon_frame(double value, int32_t icon_count);

}  // namespace render
