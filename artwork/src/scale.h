#pragma once

// Scale positions from a needle's own calibration table, through the
// renderer's interpolation: a mark drawn at scale.at(v, r) lies exactly
// where the host points the needle for the value v.

#include "dial_kit.h"
#include "gauge_geometry.h"
#include "gauge_tables.h"

namespace art {

// Where, inside a pixel, the pivot and the needle position lie: the host
// turns a needle about the same point of the pivot pixel as of the position
// pixel, so the art draws hubs and dial centres at the same place.
inline constexpr double pixel_origin = 0.5;

inline point pixel_point(PIXPOINT p)
{
    return {p.x + pixel_origin, p.y + pixel_origin};
}

class needle_scale {
public:
    explicit needle_scale(const ELEMENT_NEEDLE& needle) : needle_(needle) {}

    const ELEMENT_NEEDLE& needle() const { return needle_; }
    // The needle's position on the gauge: the dial's centre.
    point centre() const { return pixel_point(needle_.header.position); }
    // Direction of the needle for `value`, degrees clockwise from +x.
    double degrees(double value) const { return render::needle_rotation_degrees(needle_, value); }
    point at(double value, double radius) const { return polar(centre(), degrees(value), radius); }
    // The value for which the needle points at `target_degrees`, searched
    // between two values whose directions bracket it.
    double value_at(double target_degrees, double low, double high) const;
    // The table's values, first to last.
    double first_value() const { return needle_.calibration[0].value; }
    double last_value() const { return needle_.calibration[needle_.calibration_count - 1].value; }
    std::vector<double> calibration_values() const;

private:
    const ELEMENT_NEEDLE& needle_;
};

// How far the needle reaches from its pivot: to the right edge of its bitmap.
double needle_reach(const ELEMENT_NEEDLE& needle, const gauge_tables& gauge);

// The largest circle about `centre` that fits inside a w x h bitmap.
double fitting_radius(point centre, int32_t width, int32_t height);

}  // namespace art
