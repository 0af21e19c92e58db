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
constexpr double digits_per_drum = 10;

double stepping_digit(double y, double place)
{
    const double whole_places = (y - fmod(y, place)) / place;
    return fmod(whole_places, digits_per_drum);
}

// The place each drum shows: its digit's worth in feet.
constexpr double ten_thousands = 10000;
constexpr double thousands = 1000;

double GAUGE_CALL ten_thousands_drum_y(ELEMENT_HEADER* element)
{
    return stepping_digit(altitude_of(element), ten_thousands);
}

double GAUGE_CALL thousands_drum_y(ELEMENT_HEADER* element)
{
    return stepping_digit(altitude_of(element), thousands);
}

// Rolls continuously through the hundreds; the strip's range is drawn so
// that the wrap from just under 1000 to 0 moves it by about one row.
double GAUGE_CALL hundreds_drum_y(ELEMENT_HEADER* element)
{
    return fmod(altitude_of(element), thousands);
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

constexpr uint32_t white = 0xFFFFFF;

// The hundreds drum: 254 rows of travel over 0 to 1053, about one 24-row
// digit pitch per 100.
constexpr double hundreds_drum_range = 1053.0;
// The stepping drums: 250 rows of travel over 0 to 9.99, so that a whole
// value n shows cell n.
constexpr double stepping_drum_range = 9.99;

constinit element_chain altimeter_chain{
    static_image({.bitmap_id = 0x2100, .draw_flags = DRAW_FLAGS_FILTERED}),
    text({.position = {149, 145},
          .box_width = 126,
          .box_height = 30,
          .draw_flags = DRAW_FLAGS_PLAIN,
          .source_token = WINDOW_VALUE,
          .text_colour = white,
          .font_weight = FONT_WEIGHT_MEDIUM,
          .formatter = altimeter_window_text}),
    strip({.bitmap_id = 0x1600,
           .position = {150, 97},
           .draw_flags = DRAW_FLAGS_PLAIN,
           .x = {.callback = hundreds_drum_x},
           .y = {.source_token = ALTITUDE, .max = hundreds_drum_range, .callback = hundreds_drum_y}}),
    strip({.bitmap_id = 0x1200,
           .position = {104, 108},
           .draw_flags = DRAW_FLAGS_PLAIN,
           .x = {.callback = thousands_drum_x},
           .y = {.source_token = ALTITUDE, .max = stepping_drum_range, .callback = thousands_drum_y}}),
    strip({.bitmap_id = 0x1400,
           .position = {82, 108},
           .draw_flags = DRAW_FLAGS_PLAIN,
           .x = {.callback = ten_thousands_drum_x},
           .y = {.source_token = ALTITUDE, .max = stepping_drum_range, .callback = ten_thousands_drum_y}}),
    needle({.bitmap_id = 0x1800,
            .position = {137, 124},
            .pivot = {11, 12},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = ALTITUDE,
            .calibration = needle_calibration,
            .callback = altimeter_needle_value}),
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {altimeter_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(), mouse_tooltip("Altitude"), mouse_gauge_wide(CURSOR_HAND), mouse_end_parent(), mouse_end_list(),
};

const gauge_hooks instrument_hooks = {};
