#pragma once

// The host variables the landing gear panel reads and the values at which it
// changes what it shows or sends. The panel is written from these names; the
// host catalogue's words and the validator's probes of the panel restate
// them, and the catalogue's test holds those to these.
#include <cstdint>

namespace landing_gear {

inline constexpr int32_t top_lamp_token = 332;
inline constexpr int32_t left_lamp_token = 333;
inline constexpr int32_t right_lamp_token = 334;
inline constexpr int32_t automatic_rule_switch_token = 14;
inline constexpr int32_t handle_token = 331;
inline constexpr int32_t handle_up_permit_token = 60;

// The gear positions run from 0 (up) to this (down and locked).
inline constexpr double gear_range_end = 16383;
// A side lamp is green above this position, red from just above 0 up to it.
inline constexpr double side_lamp_green_above = 16380;
// The automatic gear event is sent while the top gear is below this position.
inline constexpr double automatic_rule_below = 4200;
// The automatic rule applies only while its switch is exactly this.
inline constexpr double automatic_rule_switch_on = 1;

}  // namespace landing_gear
