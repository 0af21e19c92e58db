// Clock: a 12-hour dial with hour, minute and second hands, all calibrated
// in seconds. Each update folds the host's time of day into two whole-second
// counts; the second hand takes the second variable unchanged.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_Clock";

namespace {

MODULE_VAR clock_variables[] = {module_var(3), module_var(4), module_var(5)};
const MODULE_VAR& hour = clock_variables[0];
const MODULE_VAR& minute = clock_variables[1];
const MODULE_VAR& second = clock_variables[2];

int32_t hour_hand_seconds;
int32_t minute_hand_seconds;

// Hands in seconds: the dial's one unit.
constexpr double seconds_per_minute = 60.0;
constexpr double seconds_per_hour = 3600.0;
// Twelve hours, the dial's one turn.
constexpr int32_t seconds_per_dial_turn = 43200;

// The fraction of the second is dropped here and never reaches the hour.
void fold_time_of_day()
{
    minute_hand_seconds = truncate_to_int32(minute.value * seconds_per_minute + second.value);
    hour_hand_seconds = truncate_to_int32(hour.value * seconds_per_hour + minute_hand_seconds);
}

// The afternoon shows on the same dial as the morning: one subtraction of
// twelve hours, not a remainder.
double GAUGE_CALL clock_hour_hand_value(ELEMENT_HEADER*)
{
    if (hour_hand_seconds > seconds_per_dial_turn - 1) {
        hour_hand_seconds -= seconds_per_dial_turn;
    }
    return hour_hand_seconds;
}

double GAUGE_CALL clock_minute_hand_value(ELEMENT_HEADER*)
{
    return minute_hand_seconds;
}

double GAUGE_CALL clock_second_hand_value(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

// A quarter turn per point from 12 o'clock; the last quarter lies beyond the
// 9 o'clock point, where the needle turns on at the last segment's rate.
NONLINEARITY hour_hand_calibration[] = {
    {{140, 44}, 0, 0}, {{235, 140}, 10800, 0}, {{140, 236}, 21600, 0}, {{47, 140}, 32400, 0}};
NONLINEARITY minute_hand_calibration[] = {
    {{141, 45}, 0, 0}, {{235, 140}, 900, 0}, {{140, 235}, 1800, 0}, {{47, 140}, 2700, 0}};
NONLINEARITY second_hand_calibration[] = {
    {{141, 44}, 0, 0}, {{235, 140}, 15, 0}, {{140, 235}, 30, 0}, {{47, 139}, 45, 0}};

constexpr PIXPOINT dial_centre = {140, 140};

constinit element_chain clock_chain{
    static_image({.bitmap_id = 0x1400, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1500,
            .position = dial_centre,
            .pivot = {12, 13},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .calibration = hour_hand_calibration,
            .callback = clock_hour_hand_value}),
    needle({.bitmap_id = 0x1600,
            .position = dial_centre,
            .pivot = {11, 13},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .calibration = minute_hand_calibration,
            .callback = clock_minute_hand_value}),
    needle({.bitmap_id = 0x1700,
            .position = dial_centre,
            .pivot = {8, 10},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = 5,
            .calibration = second_hand_calibration,
            .callback = clock_second_hand_value}),
};

const gauge_state_word clock_state_words[] = {{&hour_hand_seconds, 0}, {&minute_hand_seconds, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {clock_chain.root()};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {
    .variables = clock_variables,
    .state_words = clock_state_words,
    .update_logic = fold_time_of_day,
};
