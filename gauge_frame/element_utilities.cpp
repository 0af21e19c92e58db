/*
 * Finds an element by walking its chain to switch draw-flag bits, doing nothing when the walk ends
 * in null, and prints numbers into string elements.
 */
#include "gauge_definition.h"

#include <stdio.h>

ELEMENT_HEADER* element_at(ELEMENT_HEADER* first, int32_t n)
{
    if (n < 0) {
        return nullptr;
    }
    ELEMENT_HEADER* element = first;
    for (int32_t step = 0; element != nullptr && step < n; ++step) {
        // Only entry 0 of a next list is followed; on a two-element chain, n = 2 meets the last
        // element's null list and gives null.
        ELEMENT_HEADER** next = element->next_list;
        element = (next != nullptr) ? next[0] : nullptr;
    }
    return element;
}

void set_element_flags(ELEMENT_HEADER* first, int32_t n, uint32_t bits)
{
    if (ELEMENT_HEADER* element = element_at(first, n)) {
        element->draw_flags |= bits;
    }
}

void clear_element_flags(ELEMENT_HEADER* first, int32_t n, uint32_t bits)
{
    if (ELEMENT_HEADER* element = element_at(first, n)) {
        element->draw_flags &= ~bits;
    }
}

void write_element_text(ELEMENT_HEADER* string_element, const char* format, double value)
{
    // Unchecked cast: the caller must pass a string element.
    ELEMENT_STRING* text = reinterpret_cast<ELEMENT_STRING*>(string_element);
    // With size 0, the size - 1 index below would miss the buffer.
    if (text->text_buffer == nullptr || text->text_buffer_size == 0) {
        return;
    }
    snprintf(text->text_buffer, text->text_buffer_size, format, value);
    text->text_buffer[text->text_buffer_size - 1] = '\0';
}

const MOUSE_TOOLTIP_ARG empty_tooltip_args[1] = {};

int32_t GAUGE_CALL ignore_click(PIXPOINT*, uint32_t)
{
    return 0;
}
