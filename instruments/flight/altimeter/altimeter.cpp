// Altimeter: a needle turning once per 1000, a counter of three drums
// (ten-thousands and thousands stepping, hundreds rolling) and a text window
// with a second value. Every value comes from an element's own source
// variable; the gauge keeps no state.
#include "gauge_definition.h"

#include <math.h>

const char instrument_gauge_name[] = "ZEL2_Altimeter";

namespace {

constexpr int32_t ALTITUDE = 74;
constexpr int32_t WINDOW_VALUE = 76;

double altitude_of(ELEMENT_HEADER* drum)
{
    return reinterpret_cast<ELEMENT_MOVING_IMAGE*>(drum)->source_y.value;
}

// The last digit of the whole number of `place`s in y: the remainder is taken
// off first, so the quotient is whole and the digit steps, never rolls.
double stepping_digit(double y, double place)
{
    const double whole_places = (y - fmod(y, place)) / place;
    return fmod(whole_places, 10);
}

double GAUGE_CALL ten_thousands_drum_y(ELEMENT_HEADER* element)
{
    return stepping_digit(altitude_of(element), 10000);
}

double GAUGE_CALL thousands_drum_y(ELEMENT_HEADER* element)
{
    return stepping_digit(altitude_of(element), 1000);
}

// Rolls continuously through the hundreds; the strip's range is drawn so
// that the wrap from just under 1000 to 0 moves it by about one row.
double GAUGE_CALL hundreds_drum_y(ELEMENT_HEADER* element)
{
    return fmod(altitude_of(element), 1000);
}

// The drums never move sideways: their x source has no token.
double GAUGE_CALL drum_x(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element)->source_x.value;
}

double GAUGE_CALL ten_thousands_drum_x(ELEMENT_HEADER* element)
{
    return drum_x(element);
}

double GAUGE_CALL thousands_drum_x(ELEMENT_HEADER* element)
{
    return drum_x(element);
}

double GAUGE_CALL hundreds_drum_x(ELEMENT_HEADER* element)
{
    return drum_x(element);
}

// Unreduced: the host carries the turn on past the table, once per 1000.
double GAUGE_CALL altimeter_needle_value(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

// Shows the single-precision value: 30.015 reads 30.01, not 30.02.
double GAUGE_CALL altimeter_window_text(ELEMENT_HEADER* element)
{
    const double shown = narrow(reinterpret_cast<ELEMENT_STRING*>(element)->source[0].value);
    write_element_text(element, "%.2f", shown);
    return 0.0;
}

// Half a turn per 500, clockwise from straight up.
NONLINEARITY needle_calibration[] = {{{137, 20}, 0, 0}, {{137, 223}, 500, 0}};

FAILURE_RECORD face_failures[1];
FAILURE_RECORD window_text_failures[1];
FAILURE_RECORD hundreds_drum_failures[1];
FAILURE_RECORD thousands_drum_failures[1];
FAILURE_RECORD ten_thousands_drum_failures[1];
FAILURE_RECORD needle_failures[1];

extern ELEMENT_STRING window_text;
extern ELEMENT_MOVING_IMAGE hundreds_drum;
extern ELEMENT_MOVING_IMAGE thousands_drum;
extern ELEMENT_MOVING_IMAGE ten_thousands_drum;
extern ELEMENT_NEEDLE altimeter_needle;

ELEMENT_HEADER* face_next[] = {&window_text.header, nullptr};
ELEMENT_HEADER* window_text_next[] = {&hundreds_drum.header, nullptr};
ELEMENT_HEADER* hundreds_drum_next[] = {&thousands_drum.header, nullptr};
ELEMENT_HEADER* thousands_drum_next[] = {&ten_thousands_drum.header, nullptr};
ELEMENT_HEADER* ten_thousands_drum_next[] = {&altimeter_needle.header, nullptr};

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;

ELEMENT_STATIC_IMAGE face = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x2100, {0, 0}, {0, 0}, face_next, face_failures, DRAW_FLAGS_FILTERED)};

ELEMENT_STRING window_text = {
    .header = element_header(ELEMENT_TYPE_STRING, -1, {149, 145}, {0, 0}, window_text_next, window_text_failures,
                             DRAW_FLAGS_PLAIN),
    .source = {module_var(WINDOW_VALUE), module_var(0), module_var(0)},
    .box_width = 126,
    .box_height = 30,
    .text_colour = white,
    .background_colour = black,
    .highlight_colour = black,
    .font_face = "Arial",
    .font_weight = 500,
    .charset = 1,
    .layout = STRING_LAYOUT_WORD,
    .formatter = altimeter_window_text,
};

// 254 rows of travel over 0 to 1053: about one 24-row digit pitch per 100.
ELEMENT_MOVING_IMAGE hundreds_drum = {
    .header = element_header(ELEMENT_TYPE_MOVING_IMAGE, 0x1600, {150, 97}, {0, 0}, hundreds_drum_next,
                             hundreds_drum_failures, DRAW_FLAGS_PLAIN),
    .source_x = module_var(0),
    .min_x = 0.0,
    .max_x = 0.0,
    .source_y = module_var(ALTITUDE),
    .min_y = 0.0,
    .max_y = 1053.0,
    .callback_x = hundreds_drum_x,
    .callback_y = hundreds_drum_y,
};

// 250 rows of travel over 0 to 9.99: a whole value n shows cell n.
ELEMENT_MOVING_IMAGE thousands_drum = {
    .header = element_header(ELEMENT_TYPE_MOVING_IMAGE, 0x1200, {104, 108}, {0, 0}, thousands_drum_next,
                             thousands_drum_failures, DRAW_FLAGS_PLAIN),
    .source_x = module_var(0),
    .min_x = 0.0,
    .max_x = 0.0,
    .source_y = module_var(ALTITUDE),
    .min_y = 0.0,
    .max_y = 9.99,
    .callback_x = thousands_drum_x,
    .callback_y = thousands_drum_y,
};

ELEMENT_MOVING_IMAGE ten_thousands_drum = {
    .header = element_header(ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {82, 108}, {0, 0}, ten_thousands_drum_next,
                             ten_thousands_drum_failures, DRAW_FLAGS_PLAIN),
    .source_x = module_var(0),
    .min_x = 0.0,
    .max_x = 0.0,
    .source_y = module_var(ALTITUDE),
    .min_y = 0.0,
    .max_y = 9.99,
    .callback_x = ten_thousands_drum_x,
    .callback_y = ten_thousands_drum_y,
};

ELEMENT_NEEDLE altimeter_needle = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1800, {137, 124}, {11, 12}, nullptr, needle_failures,
                             DRAW_FLAGS_PLAIN),
    .source = module_var(ALTITUDE),
    .calibration = needle_calibration,
    .calibration_count = sizeof needle_calibration / sizeof needle_calibration[0],
    .callback = altimeter_needle_value,
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&face.header};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("Altitude"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
