#include "host_variable_ranges.h"

#include "landing_gear_inputs.h"

#include <limits>

namespace validator {
namespace {

const std::vector<variable_range>& ranges()
{
    // The gear panel's edges, from the names the panel itself is written with.
    constexpr double gear_end = landing_gear::gear_range_end;
    constexpr double green_above = landing_gear::side_lamp_green_above;
    constexpr double automatic_below = landing_gear::automatic_rule_below;
    static const std::vector<variable_range> all = {
        {3, 0, 23, {0, 11, 12, 23}},                         // hour of the day
        {4, 0, 59, {0, 59}},                                 // minute
        {5, 0, 59.99, {0, 30.9, 59}},                        // second
        {landing_gear::automatic_rule_switch_token, 0, 2, {0, landing_gear::automatic_rule_switch_on, 2}},
        {31, -1, 400, {-1, -0.5, 0, 123.45}},                // distance, -1 shows the flag
        {40, -127, 127, {-127, 0, 127}},                     // course deviation
        {landing_gear::handle_up_permit_token, 0, 1, {0, 1}},
        {65, -10000, 10000, {-7620, 0, 5000, 7620, 10000}},  // vertical speed
        {74, -2000, 60000, {-1250, 0, 9999.5, 10000, 12345, 100000}},  // altitude
        {76, 28, 1050, {29.92, 30.015, 1013.25}},            // pressure setting
        {83, 0, 360, {-8, 0, 90, 360, 368}},                 // heading for the compass strip
        {84, 0, 360, {0, 0.5, 1, 90, 350, 359.9}},           // heading
        {107, 0, 360, {0, 90, 359}},                         // selected heading
        {303, 0, 130, {0, 1000 / 15.6, 2000 / 15.6}},        // fuel, right tank
        {304, 0, 130, {0, 1000 / 15.6, 2000 / 15.6}},        // fuel, left tank
        {landing_gear::handle_token, 0, gear_end, {0, 8000, gear_end}},
        {landing_gear::top_lamp_token, 0, gear_end,
         {0, automatic_below - 1, automatic_below, green_above, gear_end - 1, gear_end, 20000}},
        {landing_gear::left_lamp_token, 0, gear_end, {-5, 0, green_above, green_above + 1, gear_end}},
        {landing_gear::right_lamp_token, 0, gear_end, {0, green_above, green_above + 1, 20000}},
        {349, 0, 40000, {13267, 22017, 26267, 32767}},       // angle of attack
        {351, -3000, 8000, {-2976, 624, 1524, 4224, 7824}},  // load factor
        {567, 0, 1800, {514, 890, 1600}},                    // exhaust gas temperature, left
        {577, 0, 1800, {514, 890, 1600}},                    // and right
        {633, 0, 9000, {0, 4000, 8000}},                     // thrust, left
        {652, 0, 9000, {0, 4000, 8000}},                     // and right
        {854, 0, 360, {0, 10, 45, 90, 350, 359.7}},          // selected course
    };
    return all;
}

}  // namespace

const variable_range* known_variable(int32_t token)
{
    for (const variable_range& range : ranges()) {
        if (range.token == token) {
            return &range;
        }
    }
    return nullptr;
}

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
