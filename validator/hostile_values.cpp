/*
 * Builds a table of 14 extreme doubles once, on the first call, and returns a reference to it that
 * stays valid until the program ends.
 */
#include "hostile_values.h"

#include <limits>

namespace validator {

const std::vector<double>& hostile_values()
{
    using limits = std::numeric_limits<double>;
    static const std::vector<double> values = {
        limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(), -limits::infinity(), -0.0,
        limits::denorm_min(), -limits::denorm_min(), limits::min() / 2, 1e308, -1e308, limits::max(),
        -limits::max(), -1.0, 0.0,
    };
    return values;
}

}  // namespace validator
