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
//   bar's left for a positive deflection. The texture scale (1.0 by 1.0
//   in every sprite) scales the texture about its centre; a scale that is
//   not a positive number leaves its axis unscaled.
// - Icon value outside 0 to count - 1, or not a number: no frame is drawn;
//   a fractional value shows the frame of its whole part.
// - Pixel centres: a needle's pivot pixel is laid on its position pixel
//   centre on centre, and turned about that centre; a sprite texture's
//   centre (width / 2, height / 2, a pixel centre for odd sizes) is laid on
//   the centre of its texture-centre pixel, after the shift. At a whole turn
//   a needle's bitmap is copied unfiltered.
// - Filtering: every moving element is sampled bilinearly from its bitmap
//   after pure black has become fully transparent (premultiplied alpha), so
//   an edge fades into what lies below and never into black. A strip is
//   placed at its fractional offset the same way. Static images and icon
//   frames are copied pixel for pixel. The draw flags other than the hide
//   bit (0x83, 0x4083) change nothing.
// - Hide bit: an element of any kind whose hide bit is set after its
//   callbacks ran is not drawn.
// - Windows and masks: the strip or texture is seen through the window's or
//   mask's near-black pixels (every channel at most 8: the (1, 1, 1) they
//   are painted with, or the darkest 5-5-5 colour); pure black hides it;
//   pixels of any other colour are the window's own markings (the compass's
//   index line) and are drawn over the strip. The window itself is not
//   drawn: where the strip is transparent the face shows.
// - Text: Liberation Sans, metric-compatible with "Arial" (Bold for a
//   weight of 600 or more, Regular below), at an em of 3/4 of the box
//   height; left-aligned at the box's left edge, with the capital height
//   centred in the box (see place_text), clipped to the box, in the text
//   colour 0xRRGGBB. A background colour other than black fills the box
//   first; black, as in bitmaps, leaves it clear. The highlight colour,
//   layout word and character set change nothing; each byte of the text is
//   one Latin-1 character. The font files are Debian's fonts-liberation
//   (/usr/share/fonts/truetype/liberation, also through Wine's Z: drive),
//   else Windows' own arial.ttf and arialbd.ttf; a folder named in the
//   GAUGE_FONT_DIR environment variable replaces that search.
// - The picture: the root bitmap's size, fully transparent where nothing
//   is drawn (the black corners of a round face), premultiplied.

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

sprite_placement place_sprite(const ELEMENT_SPRITE& sprite, double value_x, double value_y, double value_rotation);

// The frame to draw for an icon value, or -1 for none.
int32_t icon_frame(double value, int32_t icon_count);

// Font metrics of Liberation Sans and Arial, in units of the em.
constexpr double font_capital_height = 1409.0 / 2048.0;
constexpr double font_digit_advance = 1139.0 / 2048.0;

struct text_placement {
    double left;       // gauge x where the first character's advance begins
    double baseline;   // gauge y of the baseline
    double em_pixels;  // font size
};

// Where a string element's text goes in its box.
text_placement place_text(const ELEMENT_STRING& string);

}  // namespace render
