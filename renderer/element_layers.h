#pragma once

// What drawing one element takes, as steps that a composition carries out:
// the renderer's own, or any other that is to draw exactly the same (the
// benchmark's pixman composition).

#include "composition.h"

#include <string>
#include <vector>

namespace render::detail {

struct layer_step {
    enum class action {
        copy,       // the image's drawn pixels at (x, y)
        transform,  // the image under `placement`, filtered, through the mask's opening if any
        markings,   // the mask's marking pixels at (mask_x, mask_y)
        text,       // the string element's text in its box
    };
    action what = action::copy;
    const prepared_image* image = nullptr;
    int32_t x = 0, y = 0;
    affine placement;
    const prepared_image* mask = nullptr;
    int32_t mask_x = 0, mask_y = 0;
    const ELEMENT_STRING* string = nullptr;
    const std::string* text = nullptr;
};

// The chain of a gauge's last draw read as steps, from the bitmaps made
// ready in the set.
class chain_steps {
public:
    // Throws std::runtime_error for an empty chain.
    chain_steps(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps);

    // The root's bitmap: its size is the picture's.
    const prepared_image& root() const;
    // The steps of elements [from, to), appended; none for a hidden element
    // or an icon value without a frame. Throws std::runtime_error naming the
    // gauge, the element and the bitmap when the set lacks a bitmap.
    void append(size_t from, size_t to, std::vector<layer_step>& steps) const;

private:
    const prepared_image& need(size_t index, int32_t id, const char* role) const;
    void append_element(size_t index, std::vector<layer_step>& steps) const;

    const std::vector<standin::element_state>& elements_;
    const bitmap_set& bitmaps_;
    prepared_bitmaps& ready_;
};

// Carries out the steps with the renderer's own composition.
void draw_steps(const target& to, const std::vector<layer_step>& steps);

struct pixel_box {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
};

// A box holding every pixel the step may change, within the picture's
// width x height.
pixel_box step_bounds(const layer_step& step, int32_t width, int32_t height);

}  // namespace render::detail
