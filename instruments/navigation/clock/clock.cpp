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

// The fraction of the second is dropped here and never reaches the hour.
void fold_time_of_day()
{
    minute_hand_seconds = truncate_to_int32(minute.value * 60.0 + second.value);
    hour_hand_seconds = truncate_to_int32(hour.value * 3600.0 + minute_hand_seconds);
}

// The afternoon shows on the same dial as the morning: one subtraction of
// twelve hours, not a remainder.
double GAUGE_CALL clock_hour_hand_value(ELEMENT_HEADER*)
{
    if (hour_hand_seconds > 43199) {
        hour_hand_seconds -= 43200;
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

FAILURE_RECORD dial_failures[1];
FAILURE_RECORD hour_hand_failures[1];
FAILURE_RECORD minute_hand_failures[1];
FAILURE_RECORD second_hand_failures[1];

extern ELEMENT_NEEDLE hour_hand;
extern ELEMENT_NEEDLE minute_hand;
extern ELEMENT_NEEDLE second_hand;

ELEMENT_HEADER* dial_next[] = {&hour_hand.header, nullptr};
ELEMENT_HEADER* hour_hand_next[] = {&minute_hand.header, nullptr};
ELEMENT_HEADER* minute_hand_next[] = {&second_hand.header, nullptr};

constexpr PIXPOINT dial_centre = {140, 140};

ELEMENT_STATIC_IMAGE dial = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {0, 0}, {0, 0}, dial_next, dial_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_NEEDLE hour_hand = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1500, dial_centre, {12, 13}, hour_hand_next, hour_hand_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(0),
    .calibration = hour_hand_calibration,
    .calibration_count = 4,
    .callback = clock_hour_hand_value,
};

ELEMENT_NEEDLE minute_hand = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1600, dial_centre, {11, 13}, minute_hand_next,
                             minute_hand_failures, DRAW_FLAGS_PLAIN),
    .source = module_var(0),
    .calibration = minute_hand_calibration,
    .calibration_count = 4,
    .callback = clock_minute_hand_value,
};

ELEMENT_NEEDLE second_hand = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1700, dial_centre, {8, 10}, nullptr, second_hand_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(5),
    .calibration = second_hand_calibration,
    .calibration_count = 4,
    .callback = clock_second_hand_value,
};

const gauge_state_word clock_state_words[] = {{&hour_hand_seconds, 0}, {&minute_hand_seconds, 0}};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&dial.header};

MOUSERECT instrument_mouse_list[] = {mouse_parent(), mouse_end_parent(), mouse_end_list()};

const gauge_hooks instrument_hooks = {
    .variables = clock_variables,
    .variable_count = sizeof clock_variables / sizeof clock_variables[0],
    .state_words = clock_state_words,
    .state_word_count = sizeof clock_state_words / sizeof clock_state_words[0],
    .update_logic = fold_time_of_day,
};
