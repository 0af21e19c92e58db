// Heading and course indicator: a compass card turned against the heading,
// a course pointer and deviation bar set by the selected course, a heading
// marker set by the selected heading, a COURSE and a MILES window, and the
// HDG and CRS knobs.
#include "gauge_definition.h"

const char instrument_gauge_name[] = "ZEL2_RMI";

namespace {

enum : uint32_t {
    KEY_COURSE_DECREASE = 65662,
    KEY_COURSE_INCREASE = 65663,
    // On the HDG knob the increase event is numbered one below the decrease.
    KEY_HEADING_INCREASE = 65879,
    KEY_HEADING_DECREASE = 65880,
};

MODULE_VAR rmi_variables[] = {module_var(84), module_var(854), module_var(31), module_var(107)};
const MODULE_VAR& heading = rmi_variables[0];
const MODULE_VAR& selected_course = rmi_variables[1];
const MODULE_VAR& distance = rmi_variables[2];
const MODULE_VAR& selected_heading = rmi_variables[3];

float course_angle;
float card_angle;
float bar_angle;
int32_t distance_flag;
float marker_angle;

// The card's base is 361, not 360: it stands one degree further clockwise.
constexpr double card_base = 361.0;
constexpr double pointer_base = 360.0;

// One subtraction and no lower bound: 360.0 stays 360.0 and a negative
// angle stays negative. The comparison is made on the narrowed angle.
void heading_wrap(float& word, double base, double addend)
{
    word = narrow((base - heading.value) + addend);
    if (word > 360.0f) {
        word = narrow(static_cast<double>(word) - 360.0);
    }
}

void recompute_bar_angle()
{
    heading_wrap(bar_angle, pointer_base, selected_course.value);
}

// The angle elements run one call behind: each returns the word as the
// previous call left it, then recomputes it.
double GAUGE_CALL compass_card_angle(ELEMENT_HEADER*)
{
    const float shown = card_angle;
    heading_wrap(card_angle, card_base, 0.0);
    return shown;
}

double GAUGE_CALL course_pointer_angle(ELEMENT_HEADER*)
{
    const float shown = course_angle;
    heading_wrap(course_angle, pointer_base, selected_course.value);
    return shown;
}

double GAUGE_CALL heading_marker_angle(ELEMENT_HEADER*)
{
    const float shown = marker_angle;
    heading_wrap(marker_angle, pointer_base, selected_heading.value);
    return shown;
}

double GAUGE_CALL aircraft_symbol_value(ELEMENT_HEADER* element)
{
    return reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.value;
}

// All three sprite callbacks recompute the bar's angle, so the rotation
// shows whatever the sprite callback called just before it computed.
double GAUGE_CALL deviation_bar_offset_x(ELEMENT_HEADER* element)
{
    recompute_bar_angle();
    return reinterpret_cast<ELEMENT_SPRITE*>(element)->source_x.value;
}

double GAUGE_CALL deviation_bar_offset_y(ELEMENT_HEADER* element)
{
    recompute_bar_angle();
    return reinterpret_cast<ELEMENT_SPRITE*>(element)->source_y.value;
}

double GAUGE_CALL deviation_bar_rotation(ELEMENT_HEADER*)
{
    const float shown = bar_angle;
    recompute_bar_angle();
    return shown;
}

// The striped flag marks a distance of exactly -1; a NaN shows no flag.
double GAUGE_CALL distance_flag_state(ELEMENT_HEADER*)
{
    const int32_t shown = distance_flag;
    distance_flag = (distance.value == -1.0) ? 1 : 0;
    return shown;
}

// Hidden while the distance is negative, shown while it is positive; at 0
// (or NaN) the text keeps whatever visibility it had.
double GAUGE_CALL format_distance_text(ELEMENT_HEADER* element)
{
    const double d = distance.value;
    if (d < 0.0) {
        element->draw_flags |= DRAW_FLAG_HIDDEN;
    }
    if (d > 0.0) {
        element->draw_flags &= ~DRAW_FLAG_HIDDEN;
    }
    const double shown = narrow(reinterpret_cast<ELEMENT_STRING*>(element)->source[0].value);
    write_element_text(element, "%.1f", shown);
    return 0.0;
}

double GAUGE_CALL format_course_text(ELEMENT_HEADER* element)
{
    const double shown = narrow(reinterpret_cast<ELEMENT_STRING*>(element)->source[0].value);
    write_element_text(element, "%.0f", shown);
    return 0.0;
}

int32_t GAUGE_CALL course_knob_decrease(PIXPOINT*, uint32_t)
{
    send_key_event(KEY_COURSE_DECREASE);
    return 0;
}

int32_t GAUGE_CALL course_knob_increase(PIXPOINT*, uint32_t)
{
    send_key_event(KEY_COURSE_INCREASE);
    return 0;
}

int32_t GAUGE_CALL heading_knob_decrease(PIXPOINT*, uint32_t)
{
    send_key_event(KEY_HEADING_DECREASE);
    return 0;
}

int32_t GAUGE_CALL heading_knob_increase(PIXPOINT*, uint32_t)
{
    send_key_event(KEY_HEADING_INCREASE);
    return 0;
}

// Value 0 to the right of the display centre, 180 to its left: half a turn.
NONLINEARITY card_calibration[] = {{{264, 166}, 0, 0}, {{55, 166}, 180, 0}};
NONLINEARITY course_pointer_calibration[] = {{{234, 166}, 0, 0}, {{85, 166}, 180, 0}};
NONLINEARITY aircraft_symbol_calibration[] = {{{259, 166}, 0, 0}, {{54, 166}, 180, 0}};
NONLINEARITY heading_marker_calibration[] = {{{265, 166}, 0, 0}, {{54, 166}, 180, 0}};

constexpr PIXPOINT display_centre = {158, 166};
constexpr uint32_t text_colour = 0xEFEFEF;

// 127 units of sideways deflection make 60 pixels of offset, to the left.
constexpr double deviation_pixels_per_unit = -0.47244094488189;
// The bar turns against the course angle it is handed.
constexpr double deviation_bar_turn = -1.0;

constinit element_chain rmi_chain{
    static_image({.bitmap_id = 0x1400, .draw_flags = DRAW_FLAGS_PLAIN}),
    needle({.bitmap_id = 0x1600,
            .position = display_centre,
            .pivot = {103, 103},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .calibration = card_calibration,
            .callback = compass_card_angle}),
    text({.position = {227, 41},
          .box_width = 78,
          .box_height = 28,
          .draw_flags = DRAW_FLAGS_PLAIN,
          .source_token = 854,
          .text_colour = text_colour,
          .font_weight = FONT_WEIGHT_BOLD,
          .formatter = format_course_text}),
    needle({.bitmap_id = 0x1500,
            .position = display_centre,
            .pivot = {103, 103},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .calibration = course_pointer_calibration,
            .callback = course_pointer_angle}),
    needle({.bitmap_id = 0x1800,
            .position = display_centre,
            .pivot = {103, 103},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .calibration = aircraft_symbol_calibration,
            .callback = aircraft_symbol_value}),
    sprite({.bitmap_id = 0x100,
            .texture_centre = {157, 165},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .x = {.source_token = 40, .scale = deviation_pixels_per_unit, .callback = deviation_bar_offset_x},
            .y = {.scale = 0.0, .callback = deviation_bar_offset_y},
            .rotation = {.scale = deviation_bar_turn, .callback = deviation_bar_rotation}}),
    text({.position = {38, 47},
          .box_width = 267,
          .box_height = 28,
          .draw_flags = DRAW_FLAGS_PLAIN,
          .source_token = 31,
          .text_colour = text_colour,
          .font_weight = FONT_WEIGHT_BOLD,
          .formatter = format_distance_text}),
    // Frame 0 (0x1200) is all black, frame 1 (0x1201) the striped flag.
    icon({.bitmap_id = 0x1200,
          .position = {39, 52},
          .draw_flags = DRAW_FLAGS_FILTERED,
          .frames = 2,
          .callback = distance_flag_state}),
    needle({.bitmap_id = 0x2000,
            .position = display_centre,
            .pivot = {115, 115},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .calibration = heading_marker_calibration,
            .callback = heading_marker_angle}),
};

const gauge_state_word rmi_state_words[] = {
    {&course_angle, 0}, {&card_angle, 0}, {&bar_angle, 0}, {&distance_flag, 0}, {&marker_angle, 0},
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {rmi_chain.root()};

MOUSERECT instrument_mouse_list[] = {
    mouse_parent(),
    mouse_tooltip("Autopilot Heading Selector"),
    mouse_area({236, 242, 24, 49}, CURSOR_DOWN_ARROW, course_knob_decrease),
    mouse_area({268, 242, 28, 48}, CURSOR_UP_ARROW, course_knob_increase),
    mouse_area({0, 240, 22, 53}, CURSOR_DOWN_ARROW, heading_knob_decrease),
    mouse_area({30, 239, 28, 55}, CURSOR_UP_ARROW, heading_knob_increase),
    mouse_end_parent(),
    mouse_end_list(),
};

const gauge_hooks instrument_hooks = {
    .variables = rmi_variables,
    .state_words = rmi_state_words,
};
