// element_at and the flag utilities on a small chain of our own.
#include "gauge_definition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The next lists are members that point at other members of the same object. A copied chain would
// still lead into the original, so each test builds its own and uses it in place.
struct three_element_chain {
    ELEMENT_HEADER last{};
    ELEMENT_HEADER* middle_next[2] = {&last, nullptr};
    ELEMENT_HEADER middle{};
    ELEMENT_HEADER* first_next[2] = {&middle, nullptr};
    ELEMENT_HEADER first{};

    three_element_chain()
    {
        // Only first and middle get a next list. The one in last stays null from its empty
        // initialiser, and that ends the chain.
        middle.next_list = middle_next;
        first.next_list = first_next;
        for (ELEMENT_HEADER* e : {&first, &middle, &last}) {
            e->draw_flags = DRAW_FLAGS_PLAIN;
        }
    }
};

TEST(element_at, walks_the_next_lists_and_stops_at_the_end)
{
    three_element_chain chain;
    EXPECT_EQ(element_at(&chain.first, 0), &chain.first);
    EXPECT_EQ(element_at(&chain.first, 1), &chain.middle);
    EXPECT_EQ(element_at(&chain.first, 2), &chain.last);
    // Index 3 is one step past the last of three elements. It must give null, as must an index far
    // beyond the end, a negative one and a null start.
    EXPECT_EQ(element_at(&chain.first, 3), nullptr);
    EXPECT_EQ(element_at(&chain.first, 1000), nullptr);
    EXPECT_EQ(element_at(&chain.first, -1), nullptr);
    EXPECT_EQ(element_at(nullptr, 0), nullptr);
}

TEST(element_at, an_empty_next_list_ends_the_chain)
{
    three_element_chain chain;
    ELEMENT_HEADER* empty[1] = {nullptr};
    // A list that exists but starts with null must count as the end, just like a missing list. The
    // middle element is still found, and only the step after it gives null.
    chain.middle.next_list = empty;
    EXPECT_EQ(element_at(&chain.first, 1), &chain.middle);
    EXPECT_EQ(element_at(&chain.first, 2), nullptr);
}

TEST(element_flags, hide_and_show_the_nth_element_only)
{
    three_element_chain chain;
    // The index counts from the element passed in, so 1 is the middle one. Its flag is added to
    // those already set, and clearing it must bring back exactly the earlier value.
    set_element_flags(&chain.first, 1, DRAW_FLAG_HIDDEN);
    EXPECT_EQ(chain.middle.draw_flags, DRAW_FLAGS_PLAIN | DRAW_FLAG_HIDDEN);
    EXPECT_EQ(chain.first.draw_flags, DRAW_FLAGS_PLAIN);
    EXPECT_EQ(chain.last.draw_flags, DRAW_FLAGS_PLAIN);
    clear_element_flags(&chain.first, 1, DRAW_FLAG_HIDDEN);
    EXPECT_EQ(chain.middle.draw_flags, DRAW_FLAGS_PLAIN);
}

TEST(element_flags, past_the_end_change_nothing)
{
    three_element_chain chain;
    set_element_flags(&chain.first, 3, DRAW_FLAG_HIDDEN);
    // The mask has every bit set, so if the call reached any element by mistake, that element's
    // flags would drop to 0 and the loop below would notice.
    clear_element_flags(&chain.first, 3, 0xFFFFFFFFu);
    for (ELEMENT_HEADER* e : {&chain.first, &chain.middle, &chain.last}) {
        EXPECT_EQ(e->draw_flags, DRAW_FLAGS_PLAIN);
    }
}

struct text_case {
    double value;
    const char* format;
    const char* expected;
};

class bounded_text : public ::testing::TestWithParam<text_case> {};

TEST_P(bounded_text, stays_inside_its_buffer_and_ends_terminated)
{
    constexpr uint32_t size = 8;
    // The array is 8 bytes longer than the size the element is told about. Those extra bytes keep
    // their '#' unless a write runs past the end.
    char storage[size + 8];
    std::fill(std::begin(storage), std::end(storage), '#');
    ELEMENT_STRING text{};
    text.text_buffer = storage;
    text.text_buffer_size = size;
    write_element_text(&text.header, GetParam().format, GetParam().value);
    EXPECT_STREQ(storage, GetParam().expected);
    for (uint32_t i = size; i < sizeof storage; ++i) {
        EXPECT_EQ(storage[i], '#') << "canary " << i << " overwritten";
    }
}

// Eight bytes leave room for seven characters and the terminator. 12345678 formats to eight digits
// and is cut to "1234567", while -123456.75 formats to "-123456.8" and loses its last two
// characters.
INSTANTIATE_TEST_SUITE_P(values, bounded_text,
                         ::testing::Values(text_case{29.92, "%.2f", "29.92"}, text_case{1e38, "%.2f", "9999999"},
                                           text_case{-123456.75, "%.1f", "-123456"},
                                           text_case{1.0 / 0.0, "%.0f", "inf"}, text_case{12345678.0, "%.0f", "1234567"}));

TEST(bounded_text, without_a_buffer_writes_nothing)
{
    ELEMENT_STRING text{};
    // The first call has a null buffer. The second has a real one with size 0, where not even a
    // terminator may be written, so the 'x' must survive.
    write_element_text(&text.header, "%.2f", 1.0);
    text.text_buffer_size = 0;
    char one = 'x';
    text.text_buffer = &one;
    write_element_text(&text.header, "%.2f", 1.0);
    EXPECT_EQ(one, 'x');
}

}  // namespace
