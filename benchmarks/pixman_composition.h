#pragma once

// The renderer's composition carried out by pixman instead, step for step:
// pixman_image_composite32 with a bilinear filter, PIXMAN_REPEAT_NONE and an
// affine transform per needle, the window or mask as a mask image for strips
// and sprites. Texts are drawn by the renderer's own glyph code in both.

#include "element_layers.h"

#include <map>
#include <memory>
#include <vector>

union pixman_image;

namespace panel_benchmark {

// Carries out steps on one picture, which must outlive it and keep its size.
class pixman_step_runner {
public:
    // `trimmed`: each bitmap handed to pixman cut to the bounds of its drawn
    // pixels, as a caller that knows its bitmaps could do.
    pixman_step_runner(render::picture& target, bool trimmed);
    ~pixman_step_runner();
    pixman_step_runner(const pixman_step_runner&) = delete;
    pixman_step_runner& operator=(const pixman_step_runner&) = delete;

    // `replace`: the step's image replaces what lies below (the root).
    void run(const render::detail::layer_step& step, bool replace = false);

private:
    struct image_views {
        pixman_image* colour = nullptr;  // null for an image with nothing drawn
        int32_t x = 0, y = 0, width = 0, height = 0;  // the part of the bitmap it shows
        pixman_image* opening = nullptr;  // a8: where a window or mask lets its image through
        pixman_image* marking = nullptr;  // its own markings, premultiplied
        std::vector<uint8_t> opening_bits;
        std::vector<uint32_t> marking_bits;
    };
    image_views& views(const render::detail::prepared_image& image);

    std::map<const render::detail::prepared_image*, image_views> views_;
    render::picture& picture_;
    bool trimmed_;
    pixman_image* target_ = nullptr;
};

class pixman_painter {
public:
    explicit pixman_painter(bool trimmed = false) : trimmed_(trimmed) {}
    const render::picture& draw(const std::vector<standin::element_state>& elements, const render::bitmap_set& bitmaps);

private:
    std::vector<render::detail::layer_step> steps_;
    render::picture frame_;
    std::unique_ptr<pixman_step_runner> runner_;
    bool trimmed_;
};

}  // namespace panel_benchmark
