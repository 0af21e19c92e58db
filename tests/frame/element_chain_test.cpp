// The chain builders on a chain of every kind, constant-initialised as an
// instrument's is: each element gets its own failure list and a next list
// leading to the element written after it, the last none, and each kind the
// values the system's elements share.
#include "gauge_definition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

// The gauge header every element refers back to; a module's frame defines it.
GAUGEHDR gauge_header = {};

namespace {

// The tests compare only the addresses of these three. They are separate functions so that a
// callback stored in the wrong slot shows up, for example value_b where the sprite's rotation
// should have value_c.
double GAUGE_CALL value_a(ELEMENT_HEADER*) { return 1.0; }
double GAUGE_CALL value_b(ELEMENT_HEADER*) { return 2.0; }
double GAUGE_CALL value_c(ELEMENT_HEADER*) { return 3.0; }

// The needle keeps the address of this array, so it must live as long as the chain. Its length is
// not passed separately: the needle's calibration_count of 3 has to come from the array itself.
NONLINEARITY three_points[] = {{{1, 2}, 0, 0}, {{3, 4}, 10, 0}, {{5, 6}, 20, 0}};

// constinit makes the build fail if any builder needs code at run time. Fields left out here are
// deliberate, because the tests below check what the builders put there, such as the icon's
// missing source token. Adding, removing or moving an element also changes the indexes that
// element<N>() and the list of kinds rely on.
constinit element_chain every_kind{
    static_image({.bitmap_id = 0x1000, .draw_flags = DRAW_FLAGS_FILTERED}),
    needle({.bitmap_id = 0x1100,
            .position = {10, 20},
            .pivot = {3, 4},
            .draw_flags = DRAW_FLAGS_PLAIN,
            .source_token = 65,
            .calibration = three_points,
            .callback = value_a}),
    text({.position = {5, 6},
          .box_width = 70,
          .box_height = 20,
          .draw_flags = DRAW_FLAGS_PLAIN,
          .source_token = 31,
          .text_colour = 0xEFEFEF,
          .font_weight = FONT_WEIGHT_BOLD,
          .formatter = value_b}),
    icon({.bitmap_id = 0x1200, .position = {7, 8}, .draw_flags = DRAW_FLAGS_FILTERED, .frames = 3, .callback = value_c}),
    strip({.bitmap_id = 0x1300,
           .position = {9, 10},
           .draw_flags = DRAW_FLAGS_PLAIN,
           .x = {.callback = value_a},
           .y = {.source_token = 74, .min = 1.5, .max = 9.99, .callback = value_b}}),
    sprite({.bitmap_id = 0x1400,
            .texture_centre = {11, 12},
            .draw_flags = DRAW_FLAGS_FILTERED,
            .x = {.source_token = 40, .scale = -0.5, .callback = value_a},
            .y = {.scale = 0.0, .callback = value_b},
            .rotation = {.scale = -1.0, .callback = value_c}}),
};

// Compares byte by byte, so padding counts as well as fields. A size of 0 gives true.
bool all_zero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(element_chain, links_every_element_to_the_next_in_the_order_written)
{
    std::vector<ELEMENT_HEADER*> walked;
    // A null next list ends the walk, and otherwise its first entry is the next element.
    for (ELEMENT_HEADER* e = every_kind.root(); e != nullptr; e = e->next_list ? e->next_list[0] : nullptr) {
        // Stops a chain that loops back on itself: with six elements already collected, a seventh
        // step ends the test instead of running for ever.
        ASSERT_LT(walked.size(), 6u);
        walked.push_back(e);
        if (e->next_list != nullptr) {
            // Each list holds one element and then a null, so a reader that goes through the whole
            // list also stops there.
            EXPECT_EQ(e->next_list[1], nullptr);
        }
    }
    // The kinds stand in the order in which every_kind is written, since position i here is
    // compared with step i of the walk.
    const std::vector<int32_t> kinds = {ELEMENT_TYPE_STATIC_IMAGE, ELEMENT_TYPE_NEEDLE, ELEMENT_TYPE_STRING,
                                        ELEMENT_TYPE_ICON,         ELEMENT_TYPE_MOVING_IMAGE, ELEMENT_TYPE_SPRITE};
    // This has to stop the test on a mismatch, because the loop below indexes kinds with positions
    // from walked.
    ASSERT_EQ(walked.size(), kinds.size());
    // A set drops repeated pointers, so two elements sharing one failure list would leave it with
    // five entries instead of six.
    std::set<const FAILURE_RECORD*> failure_lists;
    for (size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(walked[i]->kind, kinds[i]);
        EXPECT_EQ(walked[i]->gauge, &gauge_header);
        ASSERT_NE(walked[i]->failure_list, nullptr);
        EXPECT_TRUE(all_zero(walked[i]->failure_list, sizeof(FAILURE_RECORD)));
        failure_lists.insert(walked[i]->failure_list);
        EXPECT_EQ(walked[i]->draw_flags2, 0u);
    }
    EXPECT_EQ(failure_lists.size(), walked.size()) << "each element has a failure list of its own";
    EXPECT_EQ(walked.back()->next_list, nullptr);
    // Access by index and the walk along the links must reach the same object, not two equal
    // copies.
    EXPECT_EQ(&every_kind.element<3>().header, walked[3]);
}

TEST(element_chain, builders_fill_each_kind_with_the_shared_values)
{
    const ELEMENT_STATIC_IMAGE& face = every_kind.element<0>();
    EXPECT_EQ(face.header.bitmap_id, 0x1000);
    // The static image is given no position or pivot, so both must come out as zero.
    EXPECT_EQ(face.header.position.x, 0);
    EXPECT_EQ(face.header.pivot.y, 0);
    EXPECT_EQ(face.header.draw_flags, DRAW_FLAGS_FILTERED);

    const ELEMENT_NEEDLE& needle = every_kind.element<1>();
    EXPECT_EQ(needle.header.position.y, 20);
    EXPECT_EQ(needle.header.pivot.x, 3);
    EXPECT_EQ(needle.source.token, 65);
    EXPECT_EQ(needle.calibration, three_points);
    EXPECT_EQ(needle.calibration_count, 3);
    EXPECT_EQ(needle.callback, value_a);

    const ELEMENT_STRING& text = every_kind.element<2>();
    // The chain gives the text no bitmap, and the builder marks that with -1 rather than 0.
    EXPECT_EQ(text.header.bitmap_id, -1);
    EXPECT_EQ(text.source[0].token, 31);
    // A text has three source slots but the builder takes one token, so 31 goes into the first and
    // the others stay 0.
    EXPECT_EQ(text.source[1].token, 0);
    EXPECT_EQ(text.source[2].token, 0);
    EXPECT_EQ(text.box_width, 70);
    EXPECT_EQ(text.background_colour, 0u);
    EXPECT_EQ(text.highlight_colour, 0u);
    // Initialising a longer array from a short literal fills the rest with zeros. The memcmp
    // therefore checks the whole field, and leftover bytes after the name would fail it.
    char arial[STRING_FONT_FACE_SIZE] = "Arial";
    EXPECT_EQ(std::memcmp(text.font_face, arial, sizeof arial), 0) << "Arial, the rest of the field zero";
    EXPECT_EQ(text.font_weight, 700);
    EXPECT_EQ(text.charset, 1);
    EXPECT_EQ(text.layout, 0x4240u);
    // The builder attaches no buffer, so the pointer and the size must both be empty at this
    // stage.
    EXPECT_EQ(text.text_buffer, nullptr);
    EXPECT_EQ(text.text_buffer_size, 0u);

    const ELEMENT_ICON& icon = every_kind.element<3>();
    EXPECT_EQ(icon.source.token, 0);
    EXPECT_EQ(icon.mode, 3);
    // The count comes from .frames = 3 in the chain.
    EXPECT_EQ(icon.icon_count, 3);

    const ELEMENT_MOVING_IMAGE& strip = every_kind.element<4>();
    // The two axes are filled independently: x is given only a callback, so its token and limits
    // stay 0, while y carries token 74 and the range 1.5 to 9.99.
    EXPECT_EQ(strip.source_x.token, 0);
    EXPECT_EQ(strip.min_x, 0.0);
    EXPECT_EQ(strip.max_x, 0.0);
    EXPECT_EQ(strip.source_y.token, 74);
    EXPECT_EQ(strip.min_y, 1.5);
    EXPECT_EQ(strip.max_y, 9.99);
    EXPECT_EQ(strip.callback_x, value_a);
    EXPECT_EQ(strip.callback_y, value_b);

    const ELEMENT_SPRITE& sprite = every_kind.element<5>();
    EXPECT_EQ(sprite.header.position.x, 0);
    // The sprite's texture_centre of {11, 12} is stored in the header's pivot, and its position
    // stays 0 because the builder is given none.
    EXPECT_EQ(sprite.header.pivot.x, 11);
    EXPECT_EQ(sprite.header.pivot.y, 12);
    EXPECT_EQ(sprite.source_x.token, 40);
    EXPECT_EQ(sprite.scale_x, -0.5);
    EXPECT_EQ(sprite.scale_rotation, -1.0);
    // The texture scales are not set in the chain, so the builder must supply 1.0 and not leave
    // them at zero.
    EXPECT_EQ(sprite.texture_scale_x, 1.0f);
    EXPECT_EQ(sprite.texture_scale_y, 1.0f);
    EXPECT_EQ(sprite.callback_rotation, value_c);
}

}  // namespace
