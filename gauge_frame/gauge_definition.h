// What an instrument adds to the frame, and the frame's building blocks for it.
//
// An instrument's source file defines exactly the four symbols declared at
// the bottom (its name, its element list, its mouse list and its hooks); the
// frame turns them into the module's exported records and service callback.
#ifndef GAUGE_DEFINITION_H
#define GAUGE_DEFINITION_H

#include "element_chain.h"
#include "gauge_records.h"

#include <stddef.h>
#include <stdint.h>

// A 32-bit gauge state word (an integer or a 32-bit float) and the bits it
// takes at the first draw. Every first-draw value of this system is 0.
struct gauge_state_word {
    void* word;
    uint32_t first_draw_bits;
};

// A list handed to the frame as an array, its count taken from the array.
template <class Entry>
struct hook_list {
    Entry* entries = nullptr;
    uint32_t count = 0;
    constexpr hook_list() = default;
    template <size_t N>
    constexpr hook_list(Entry (&array)[N]) : entries(array), count(static_cast<uint32_t>(N))
    {
    }
};

// The instrument's fixed hook points into the service callback.
struct gauge_hooks {
    hook_list<MODULE_VAR> variables;                // refreshed at every update, in this order
    hook_list<const gauge_state_word> state_words;  // reset at the first draw, in this order
    void (*update_logic)();                // end of PRE_UPDATE, after the refresh
    void (*install_steps)();               // PRE_INSTALL
    void (*kill_steps)();                  // end of PRE_KILL, after the sound teardown
};

// The gauge header of this module; every element refers back to it.
extern GAUGEHDR gauge_header;

// The host's panel table, as the host wrote it into the import table.
GAUGE_PANEL_TABLE* gauge_panels();

// Sends a key event with the value 0.
void send_key_event(uint32_t key_event);

// Element utilities: the element n steps along the chain from `first`
// (n = 0 gives `first`), or null where the chain ends before that.
ELEMENT_HEADER* element_at(ELEMENT_HEADER* first, int32_t n);
void set_element_flags(ELEMENT_HEADER* first, int32_t n, uint32_t bits);
void clear_element_flags(ELEMENT_HEADER* first, int32_t n, uint32_t bits);

// The root element remembered at PRE_INITIALIZE, the utilities' natural start.
ELEMENT_HEADER* remembered_root_element();

// Writes `value` with `format` into a string element's text buffer, never
// past the size the host gave; the text always ends in a terminator.
void write_element_text(ELEMENT_HEADER* string_element, const char* format, double value);

// The handler of a gauge-wide area: does nothing.
int32_t GAUGE_CALL ignore_click(PIXPOINT* click_position, uint32_t mouse_flags);

// The empty tooltip argument list every tooltip record refers to.
extern const MOUSE_TOOLTIP_ARG empty_tooltip_args[1];

// Mouse-list building blocks, in the order a list must use them:
// parent, optional tooltip, areas, end of parent, end of list.
constexpr MOUSERECT mouse_parent()
{
    return MOUSERECT{.record_kind = MOUSE_RECORD_PARENT, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}

constexpr MOUSERECT mouse_tooltip(const char* text)
{
    return MOUSERECT{.record_kind = MOUSE_RECORD_TOOLTIP,
                     .box = {0, 0, 0, 0},
                     .cursor = CURSOR_NONE,
                     .action = {.tooltip_text = text},
                     .tooltip_args = empty_tooltip_args};
}

constexpr MOUSERECT mouse_area(PIXBOX box, int32_t cursor, mouse_handler handler)
{
    return MOUSERECT{.record_kind = MOUSE_RECORD_CHILD,
                     .box = box,
                     .cursor = cursor,
                     .click_flags = MOUSE_LEFT_SINGLE,
                     .action = {.handler = handler}};
}

// The area covering the whole gauge, carrying its cursor and tooltip.
constexpr MOUSERECT mouse_gauge_wide(int32_t cursor)
{
    return mouse_area(PIXBOX{0, 0, 0, 0}, cursor, ignore_click);
}

constexpr MOUSERECT mouse_end_parent()
{
    return MOUSERECT{.record_kind = MOUSE_RECORD_END_OF_PARENT, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}

constexpr MOUSERECT mouse_end_list()
{
    return MOUSERECT{.record_kind = MOUSE_RECORD_END_OF_LIST, .box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}

// Common element values, in record order, with the lists given by hand: for
// records that must break the chain's rules (the test fixtures). An
// instrument writes its chain with element_chain (element_chain.h).
constexpr ELEMENT_HEADER element_header(int32_t kind, int32_t bitmap_id, PIXPOINT position, PIXPOINT pivot,
                                        ELEMENT_HEADER** next_list, FAILURE_RECORD* failure_list,
                                        uint32_t draw_flags)
{
    return ELEMENT_HEADER{.kind = kind,
                          .bitmap_id = bitmap_id,
                          .position = position,
                          .pivot = pivot,
                          .gauge = &gauge_header,
                          .next_list = next_list,
                          .failure_list = failure_list,
                          .draw_flags = draw_flags};
}

// Narrowing to a 32-bit float at the exact places the instruments name.
inline float narrow(double value)
{
    return static_cast<float>(value);
}

// Truncation toward zero to a 32-bit integer, for every host value. A value
// whose truncation does not fit (NaN, an infinity, 2^31 and above, below
// -2^31) gives INT32_MIN, the "integer indefinite" the 32-bit x86
// truncating conversion yields, so both builds agree with the bare
// instruction and no input is left undefined.
inline int32_t truncate_to_int32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<int32_t>(value);
    }
    return INT32_MIN;
}

// Supplied by the instrument.
extern const char instrument_gauge_name[];
extern ELEMENT_HEADER* instrument_element_list[1];
extern MOUSERECT instrument_mouse_list[];
extern const gauge_hooks instrument_hooks;

#endif
