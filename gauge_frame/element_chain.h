// Building an instrument's element chain as one list, in draw order.
//
// Each element is written with the builder of its kind, which fills in the
// values every element of that kind shares in this system; the chain then
// gives each element its own failure list and its next list, pointing at
// the element written after it. Everything is constant-initialised static
// data, exactly the records the host reads:
//
//     constinit element_chain vsi_chain{
//         static_image({.bitmap_id = 0x1300, .draw_flags = DRAW_FLAGS_FILTERED}),
//         needle({.bitmap_id = 0x1400, ..., .calibration = vsi_calibration, .callback = vsi_needle_value}),
//     };
//     ELEMENT_HEADER* instrument_element_list[1] = {vsi_chain.root()};
#ifndef GAUGE_ELEMENT_CHAIN_H
#define GAUGE_ELEMENT_CHAIN_H

#include "gauge_records.h"

#include <stddef.h>
#include <stdint.h>

extern GAUGEHDR gauge_header;

// A value an element must state: leaving it out of a builder's designated
// initialiser does not compile, instead of silently giving zero.
template <class T>
struct required {
    T value;
    constexpr required(T given) : value(given) {}
    // A point or box written as its coordinates, {128, 120}.
    template <class... Parts>
        requires(sizeof...(Parts) > 1)
    constexpr required(Parts... parts) : value{parts...}
    {
    }
};

// A needle's calibration table with its count, both taken from the array.
// It has no empty form, so a needle cannot leave it out.
struct calibration_table {
    NONLINEARITY* points;
    int32_t count;
    template <size_t N>
    constexpr calibration_table(NONLINEARITY (&table)[N]) : points(table), count(static_cast<int32_t>(N))
    {
    }
};

constexpr MODULE_VAR module_var(int32_t token)
{
    return MODULE_VAR{.token = token};
}

namespace element_builder {
// Common element values; next and failure lists are the chain's to fill.
constexpr ELEMENT_HEADER header(int32_t kind, int32_t bitmap_id, PIXPOINT position, PIXPOINT pivot, uint32_t draw_flags)
{
    return ELEMENT_HEADER{.kind = kind,
                          .bitmap_id = bitmap_id,
                          .position = position,
                          .pivot = pivot,
                          .gauge = &gauge_header,
                          .draw_flags = draw_flags};
}
}  // namespace element_builder

// A fixed bitmap: the root at (0, 0), or a hub cap over a needle's pivot.
struct static_image_values {
    required<int32_t> bitmap_id;
    PIXPOINT position = {0, 0};
    required<uint32_t> draw_flags;
};

constexpr ELEMENT_STATIC_IMAGE static_image(const static_image_values& v)
{
    return ELEMENT_STATIC_IMAGE{
        element_builder::header(ELEMENT_TYPE_STATIC_IMAGE, v.bitmap_id.value, v.position, {0, 0}, v.draw_flags.value)};
}

// A bitmap turned about `pivot` (in the bitmap), which sits on `position`
// (on the gauge).
struct needle_values {
    required<int32_t> bitmap_id;
    required<PIXPOINT> position;
    required<PIXPOINT> pivot;
    required<uint32_t> draw_flags;
    int32_t source_token = 0;
    calibration_table calibration;
    required<element_value_callback> callback;
};

constexpr ELEMENT_NEEDLE needle(const needle_values& v)
{
    return ELEMENT_NEEDLE{
        .header = element_builder::header(ELEMENT_TYPE_NEEDLE, v.bitmap_id.value, v.position.value, v.pivot.value,
                                          v.draw_flags.value),
        .source = module_var(v.source_token),
        .calibration = v.calibration.points,
        .calibration_count = v.calibration.count,
        .callback = v.callback.value,
    };
}

// One of `frames` bitmaps, bitmap_id + the callback's value. Every icon of
// the system takes its value from the callback alone, in mode 3.
struct icon_values {
    required<int32_t> bitmap_id;
    required<PIXPOINT> position;
    required<uint32_t> draw_flags;
    required<int32_t> frames;
    required<element_value_callback> callback;
};

enum { ICON_MODE = 3 };

constexpr ELEMENT_ICON icon(const icon_values& v)
{
    return ELEMENT_ICON{
        .header = element_builder::header(ELEMENT_TYPE_ICON, v.bitmap_id.value, v.position.value, {0, 0},
                                          v.draw_flags.value),
        .source = module_var(0),
        .mode = ICON_MODE,
        .icon_count = v.frames.value,
        .callback = v.callback.value,
    };
}

// A text box the formatter fills from the first source. Every string of
// the system is bold or medium Arial on black, in the default character
// set and the one layout word, with two unused further sources.
struct text_values {
    required<PIXPOINT> position;
    required<int32_t> box_width;
    required<int32_t> box_height;
    required<uint32_t> draw_flags;
    required<int32_t> source_token;
    required<uint32_t> text_colour;
    uint32_t background_colour = 0x000000;
    uint32_t highlight_colour = 0x000000;
    required<int32_t> font_weight;
    required<element_value_callback> formatter;
};

enum { FONT_WEIGHT_MEDIUM = 500, FONT_WEIGHT_BOLD = 700, TEXT_CHARSET_DEFAULT = 1 };

constexpr ELEMENT_STRING text(const text_values& v)
{
    return ELEMENT_STRING{
        .header = element_builder::header(ELEMENT_TYPE_STRING, -1, v.position.value, {0, 0}, v.draw_flags.value),
        .source = {module_var(v.source_token.value), module_var(0), module_var(0)},
        .box_width = v.box_width.value,
        .box_height = v.box_height.value,
        .text_colour = v.text_colour.value,
        .background_colour = v.background_colour,
        .highlight_colour = v.highlight_colour,
        .font_face = "Arial",
        .font_weight = v.font_weight.value,
        .charset = TEXT_CHARSET_DEFAULT,
        .layout = STRING_LAYOUT_WORD,
        .formatter = v.formatter.value,
    };
}

// One axis of a strip: its source and the values that put the strip's near
// and far edge on the window's. An axis the strip cannot move along has no
// token and the range 0 to 0. Its callback is always present, so neither
// axis can be left out.
struct strip_axis {
    int32_t source_token = 0;
    double min = 0.0;
    double max = 0.0;
    required<element_value_callback> callback;
};

// A strip (bitmap_id) seen through its window (bitmap_id + 1), whose
// top-left corner is `position`.
struct strip_values {
    required<int32_t> bitmap_id;
    required<PIXPOINT> position;
    required<uint32_t> draw_flags;
    strip_axis x;
    strip_axis y;
};

constexpr ELEMENT_MOVING_IMAGE strip(const strip_values& v)
{
    return ELEMENT_MOVING_IMAGE{
        .header = element_builder::header(ELEMENT_TYPE_MOVING_IMAGE, v.bitmap_id.value, v.position.value, {0, 0},
                                          v.draw_flags.value),
        .source_x = module_var(v.x.source_token),
        .min_x = v.x.min,
        .max_x = v.x.max,
        .source_y = module_var(v.y.source_token),
        .min_y = v.y.min,
        .max_y = v.y.max,
        .callback_x = v.x.callback.value,
        .callback_y = v.y.callback.value,
    };
}

// One axis of a sprite: its source and the factor the host applies.
struct sprite_axis {
    int32_t source_token = 0;
    required<double> scale;
    required<element_value_callback> callback;
};

// A texture (bitmap_id) whose centre lies on `texture_centre`, seen through
// its mask (bitmap_id + 1), drawn at its own size.
struct sprite_values {
    required<int32_t> bitmap_id;
    required<PIXPOINT> texture_centre;
    required<uint32_t> draw_flags;
    sprite_axis x;
    sprite_axis y;
    sprite_axis rotation;
};

constexpr ELEMENT_SPRITE sprite(const sprite_values& v)
{
    return ELEMENT_SPRITE{
        .header = element_builder::header(ELEMENT_TYPE_SPRITE, v.bitmap_id.value, {0, 0}, v.texture_centre.value,
                                          v.draw_flags.value),
        .source_x = module_var(v.x.source_token),
        .scale_x = v.x.scale.value,
        .source_y = module_var(v.y.source_token),
        .scale_y = v.y.scale.value,
        .source_rotation = module_var(v.rotation.source_token),
        .scale_rotation = v.rotation.scale.value,
        .texture_scale_x = 1.0f,
        .texture_scale_y = 1.0f,
        .callback_x = v.x.callback.value,
        .callback_y = v.y.callback.value,
        .callback_rotation = v.rotation.callback.value,
    };
}

// The chain: each element with its own failure list (the one all-zero
// record) and, but for the last, its next list {the following element,
// null}. Element i is reached as chain.element<i>().
template <class... Records>
class element_chain;

template <class Record>
class element_chain<Record> {
public:
    constexpr element_chain(const Record& last) : record_(last), failures_{}
    {
        record_.header.next_list = nullptr;
        record_.header.failure_list = failures_;
    }
    constexpr ELEMENT_HEADER* root() { return &record_.header; }
    template <size_t N>
    constexpr Record& element()
    {
        static_assert(N == 0, "the chain is shorter");
        return record_;
    }

private:
    Record record_;
    FAILURE_RECORD failures_[1];
};

template <class Record, class... Rest>
class element_chain<Record, Rest...> {
public:
    constexpr element_chain(const Record& first, const Rest&... rest)
        : record_(first), failures_{}, next_{nullptr, nullptr}, rest_(rest...)
    {
        next_[0] = rest_.root();
        record_.header.next_list = next_;
        record_.header.failure_list = failures_;
    }
    constexpr ELEMENT_HEADER* root() { return &record_.header; }
    template <size_t N>
    constexpr auto& element()
    {
        if constexpr (N == 0) {
            return record_;
        } else {
            return rest_.template element<N - 1>();
        }
    }

private:
    Record record_;
    FAILURE_RECORD failures_[1];
    ELEMENT_HEADER* next_[2];
    element_chain<Rest...> rest_;
};

template <class... Records>
element_chain(Records...) -> element_chain<Records...>;

#endif
