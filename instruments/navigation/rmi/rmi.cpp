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

FAILURE_RECORD face_failures[1];
FAILURE_RECORD card_failures[1];
FAILURE_RECORD course_text_failures[1];
FAILURE_RECORD course_pointer_failures[1];
FAILURE_RECORD aircraft_symbol_failures[1];
FAILURE_RECORD deviation_bar_failures[1];
FAILURE_RECORD distance_text_failures[1];
FAILURE_RECORD distance_flag_failures[1];
FAILURE_RECORD heading_marker_failures[1];

extern ELEMENT_NEEDLE compass_card;
extern ELEMENT_STRING course_text;
extern ELEMENT_NEEDLE course_pointer;
extern ELEMENT_NEEDLE aircraft_symbol;
extern ELEMENT_SPRITE deviation_bar;
extern ELEMENT_STRING distance_text;
extern ELEMENT_ICON distance_flag_icon;
extern ELEMENT_NEEDLE heading_marker;

ELEMENT_HEADER* face_next[] = {&compass_card.header, nullptr};
ELEMENT_HEADER* card_next[] = {&course_text.header, nullptr};
ELEMENT_HEADER* course_text_next[] = {&course_pointer.header, nullptr};
ELEMENT_HEADER* course_pointer_next[] = {&aircraft_symbol.header, nullptr};
ELEMENT_HEADER* aircraft_symbol_next[] = {&deviation_bar.header, nullptr};
ELEMENT_HEADER* deviation_bar_next[] = {&distance_text.header, nullptr};
ELEMENT_HEADER* distance_text_next[] = {&distance_flag_icon.header, nullptr};
ELEMENT_HEADER* distance_flag_next[] = {&heading_marker.header, nullptr};

constexpr PIXPOINT display_centre = {158, 166};
constexpr uint32_t text_colour = 0xEFEFEF;
constexpr uint32_t black = 0x000000;

ELEMENT_STATIC_IMAGE face = {
    element_header(ELEMENT_TYPE_STATIC_IMAGE, 0x1400, {0, 0}, {0, 0}, face_next, face_failures, DRAW_FLAGS_PLAIN)};

ELEMENT_NEEDLE compass_card = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1600, display_centre, {103, 103}, card_next, card_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .calibration = card_calibration,
    .calibration_count = 2,
    .callback = compass_card_angle,
};

ELEMENT_STRING course_text = {
    .header = element_header(ELEMENT_TYPE_STRING, -1, {227, 41}, {0, 0}, course_text_next, course_text_failures,
                             DRAW_FLAGS_PLAIN),
    .source = {module_var(854), module_var(0), module_var(0)},
    .box_width = 78,
    .box_height = 28,
    .text_colour = text_colour,
    .background_colour = black,
    .highlight_colour = black,
    .font_face = "Arial",
    .font_weight = 700,
    .charset = 1,
    .layout = STRING_LAYOUT_WORD,
    .formatter = format_course_text,
};

ELEMENT_NEEDLE course_pointer = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1500, display_centre, {103, 103}, course_pointer_next,
                             course_pointer_failures, DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .calibration = course_pointer_calibration,
    .calibration_count = 2,
    .callback = course_pointer_angle,
};

ELEMENT_NEEDLE aircraft_symbol = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x1800, display_centre, {103, 103}, aircraft_symbol_next,
                             aircraft_symbol_failures, DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .calibration = aircraft_symbol_calibration,
    .calibration_count = 2,
    .callback = aircraft_symbol_value,
};

// 127 units of sideways deflection make 60 pixels of offset.
ELEMENT_SPRITE deviation_bar = {
    .header = element_header(ELEMENT_TYPE_SPRITE, 0x100, {0, 0}, {157, 165}, deviation_bar_next,
                             deviation_bar_failures, DRAW_FLAGS_FILTERED),
    .source_x = module_var(40),
    .scale_x = -0.47244094488189,
    .source_y = module_var(0),
    .scale_y = 0.0,
    .source_rotation = module_var(0),
    .scale_rotation = -1.0,
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .callback_x = deviation_bar_offset_x,
    .callback_y = deviation_bar_offset_y,
    .callback_rotation = deviation_bar_rotation,
};

ELEMENT_STRING distance_text = {
    .header = element_header(ELEMENT_TYPE_STRING, -1, {38, 47}, {0, 0}, distance_text_next, distance_text_failures,
                             DRAW_FLAGS_PLAIN),
    .source = {module_var(31), module_var(0), module_var(0)},
    .box_width = 267,
    .box_height = 28,
    .text_colour = text_colour,
    .background_colour = black,
    .highlight_colour = black,
    .font_face = "Arial",
    .font_weight = 700,
    .charset = 1,
    .layout = STRING_LAYOUT_WORD,
    .formatter = format_distance_text,
};

// Frame 0 (0x1200) is all black, frame 1 (0x1201) the striped flag.
ELEMENT_ICON distance_flag_icon = {
    .header = element_header(ELEMENT_TYPE_ICON, 0x1200, {39, 52}, {0, 0}, distance_flag_next, distance_flag_failures,
                             DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .mode = 3,
    .icon_count = 2,
    .callback = distance_flag_state,
};

ELEMENT_NEEDLE heading_marker = {
    .header = element_header(ELEMENT_TYPE_NEEDLE, 0x2000, display_centre, {115, 115}, nullptr,
                             heading_marker_failures, DRAW_FLAGS_FILTERED),
    .source = module_var(0),
    .calibration = heading_marker_calibration,
    .calibration_count = 2,
    .callback = heading_marker_angle,
};

const gauge_state_word rmi_state_words[] = {
    {&course_angle, 0}, {&card_angle, 0}, {&bar_angle, 0}, {&distance_flag, 0}, {&marker_angle, 0},
};

}  // namespace

ELEMENT_HEADER* instrument_element_list[1] = {&face.header};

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
    .variable_count = sizeof rmi_variables / sizeof rmi_variables[0],
    .state_words = rmi_state_words,
    .state_word_count = sizeof rmi_state_words / sizeof rmi_state_words[0],
};
