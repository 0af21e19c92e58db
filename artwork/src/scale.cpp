/*
 * Answers questions about a needle's dial for the painters, the inverse lookup working by
 * bisection over needle_scale::degrees.
 */
#include "scale.h"

#include <algorithm>

namespace art {

double needle_scale::value_at(double target_degrees, double low, double high) const
{
    // The direction rises with the value (clockwise), so halve the interval.
    for (int i = 0; i < 200; ++i) {
        // Two hundred halvings exhaust a double's precision, so no stop test is needed. Outside
        // the bracket the result closes in on the nearer end.
        const double middle = (low + high) / 2;
        if (degrees(middle) < target_degrees) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

std::vector<double> needle_scale::calibration_values() const
{
    std::vector<double> values;
    for (int32_t i = 0; i < needle_.calibration_count; ++i) {
        values.push_back(needle_.calibration[i].value);
    }
    return values;
}

double needle_reach(const ELEMENT_NEEDLE& needle, const gauge_tables& gauge)
{
    return gauge.shape(needle.header.bitmap_id).width - (needle.header.pivot.x + pixel_origin);
}

double fitting_radius(point centre, int32_t width, int32_t height)
{
    // In a 124 x 124 bitmap, centre (62.5, 62.5) gives 61.5.
    return std::min({centre.x, centre.y, width - centre.x, height - centre.y});
}

}  // namespace art
