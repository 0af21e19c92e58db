#pragma once

// The renderer's composition carried out by pixman instead, step for step:
// pixman_image_composite32 with a bilinear filter, PIXMAN_REPEAT_NONE and an
// affine transform per needle, the window or mask as a mask image for strips
// and sprites. Texts are drawn by the renderer's own glyph code in both.

#include "element_layers.h"

#include <map>
#include <vector>

union pixman_image;

namespace panel_benchmark {

class pixman_painter {
public:
    pixman_painter() = default;
    ~pixman_painter();
    pixman_painter(const pixman_painter&) = delete;
    pixman_painter& operator=(const pixman_painter&) = delete;

    const render::picture& draw(const std::vector<standin::element_state>& elements, const render::bitmap_set& bitmaps);

private:
    struct image_views {
        pixman_image* colour = nullptr;
        pixman_image* opening = nullptr;  // a8: where a window or mask lets its image through
        pixman_image* marking = nullptr;  // its own markings, premultiplied
        std::vector<uint8_t> opening_bits;
        std::vector<uint32_t> marking_bits;
    };
    image_views& views(const render::detail::prepared_image& image);
    void run(const render::detail::layer_step& step, bool first);

    std::map<const render::detail::prepared_image*, image_views> views_;
    std::vector<render::detail::layer_step> steps_;
    render::picture frame_;
    pixman_image* target_ = nullptr;
};

}  // namespace panel_benchmark
