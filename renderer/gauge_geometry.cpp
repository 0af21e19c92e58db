/*
 * Turns element values into angles, offsets and frame numbers by plain arithmetic, with no state
 * kept between calls. Angles run clockwise because y grows downwards. Scale marks get their angle
 * from the same function as the needle, so a change to the needle's rule moves both together.
 */
#include "gauge_geometry.h"

#include <cmath>
#include <numbers>

namespace render {
namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

// Clockwise sweep from one direction to the next, in (0, 360]: rising values
// always turn clockwise, and two opposite points make half a turn.
double clockwise_sweep(double from_degrees, double to_degrees)
{
    // From 350 to 10 degrees fmod gives -340, which becomes a sweep of 20; equal directions give a
    // full turn, not 0.
    double sweep = std::fmod(to_degrees - from_degrees, 360.0);
    if (sweep <= 0.0) {
        sweep += 360.0;
    }
    return sweep;
}

}  // namespace

double direction_degrees(PIXPOINT from, PIXPOINT to)
{
    return std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x)) * degrees_per_radian;
}

double needle_rotation_degrees(const NONLINEARITY* table, int32_t count, PIXPOINT position, double value)
{
    if (table == nullptr || count < 1) {
        return 0.0;
    }
    const double first_direction = direction_degrees(position, table[0].pixel);
    if (count < 2 || !std::isfinite(value)) {
        return first_direction;
    }
    // Sweeps are added up without reducing them, so a scale of more than one turn keeps rising.
    double direction = first_direction;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const NONLINEARITY& from = table[i];
        const NONLINEARITY& to = table[i + 1];
        const double sweep = clockwise_sweep(direction_degrees(position, from.pixel), direction_degrees(position, to.pixel));
        const double span = to.value - from.value;
        const bool below_first = i == 0 && value < from.value;
        const bool last_segment = i + 2 == count;
        if (below_first || value <= to.value || last_segment) {
            // With 0 at 180 degrees and 100 at 270, value 50 gives 225. Below the first point the
            // difference is negative, so -10 gives 171.
            double turned = direction + sweep * (value - from.value) / span;
            // Two points of equal value make the span 0 and the quotient infinite or not a number,
            // which this catches.
            return std::isfinite(turned) ? turned : first_direction;
        }
        direction += sweep;
    }
    return direction;
}

double needle_rotation_degrees(const ELEMENT_NEEDLE& needle, double value)
{
    return needle_rotation_degrees(needle.calibration, needle.calibration_count, needle.header.position, value);
}

vector2 point_at_value(const NONLINEARITY* table, int32_t count, PIXPOINT position, double value, double radius)
{
    const double angle = needle_rotation_degrees(table, count, position, value) / degrees_per_radian;
    return {position.x + radius * std::cos(angle), position.y + radius * std::sin(angle)};
}

double strip_offset(double value, double minimum, double maximum, int32_t strip_length, int32_t window_length)
{
    const double travel = static_cast<double>(strip_length - window_length);
    // The negated comparison also catches limits that are not numbers; a strip no longer than its
    // window has no room to move.
    if (!(maximum > minimum) || travel <= 0.0 || std::isnan(value)) {
        return 0.0;
    }
    const double clamped = std::fmin(std::fmax(value, minimum), maximum);
    // A strip of 500 in a window of 100 travels 400, so value 50 in a range of 0 to 200 gives 100.
    return travel * (clamped - minimum) / (maximum - minimum);
}

sprite_placement place_sprite(const ELEMENT_SPRITE& sprite, double value_x, double value_y, double value_rotation)
{
    auto finite_or_zero = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double rotation = -finite_or_zero(value_rotation * sprite.scale_rotation);
    const double shift_x = finite_or_zero(value_x * sprite.scale_x);
    const double shift_y = finite_or_zero(value_y * sprite.scale_y);
    const double radians = rotation / degrees_per_radian;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    sprite_placement placement;
    // The shift is turned along with the texture: at 90 degrees clockwise, a shift of (10, 0)
    // moves the centre 10 pixels down.
    placement.centre = {sprite.header.pivot.x + shift_x * c - shift_y * s, sprite.header.pivot.y + shift_x * s + shift_y * c};
    placement.rotation_clockwise = rotation;
    return placement;
}

int32_t icon_frame(double value, int32_t icon_count)
{
    // Testing before the cast matters, since truncation would turn -0.5 into frame 0.
    if (!(value >= 0.0) || !(value < static_cast<double>(icon_count))) {
        return -1;
    }
    return static_cast<int32_t>(value);
}

text_placement place_text(const ELEMENT_STRING& string)
{
    // A box 20 high gives an em of 15 and capitals about 10.3 high; the baseline lies about 15.2
    // below the top, leaving about 4.8 above and below them.
    const double em = 0.75 * string.box_height;
    return {static_cast<double>(string.header.position.x),
            string.header.position.y + 0.5 * (string.box_height + font_capital_height * em), em};
}

}  // namespace render
