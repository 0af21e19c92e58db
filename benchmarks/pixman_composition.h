#pragma once

// The renderer's composition carried out by pixman instead, step for step:
// pixman_image_composite32 with a bilinear filter, PIXMAN_REPEAT_NONE and an
// affine transform per turned or shifted image. Texts are drawn by the
// renderer's own glyph code in both. Two arrangements:
//
// footprints: as a competent pixman user arranges it. Every bitmap is cut to
//   the bounds of its drawn pixels, each layer is composited over its
//   footprint only (a turned image over the box its trimmed bitmap turns
//   into, within the window's drawn bounds), and layers without a hole are
//   composited with SRC: the root over the whole picture, a static image
//   whose bounds are all drawn. Windows and masks are a8 mask images.
//
// renderer_spans: every layer clipped (a clip region on the destination)
//   to exactly the spans the renderer composes, so that pixman touches the
//   same pixels: SRC for copies and markings, OVER for filtered images,
//   the window's opening in the clip instead of a mask image. The regions
//   are made on first use of a step and kept, so that making them is not
//   timed: pixman's best case.

#include "element_layers.h"
#include "kept_layers.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

union pixman_image;

namespace panel_benchmark {

enum class pixman_arrangement { footprints, renderer_spans };

class pixman_step_runner {
public:
    explicit pixman_step_runner(pixman_arrangement arrangement);
    ~pixman_step_runner();
    pixman_step_runner(const pixman_step_runner&) = delete;
    pixman_step_runner& operator=(const pixman_step_runner&) = delete;

    // `root`: the step copies the root bitmap over the whole picture,
    // clearing what it does not draw.
    void run(render::picture& picture, const render::detail::layer_step& step, bool root = false);

private:
    struct image_views;
    struct held_region;
    using step_key = std::tuple<int, const void*, const void*, int32_t, int32_t, int32_t, int32_t, double, double, double,
                                double, double, double, int32_t, int32_t>;

    image_views& views(const render::detail::prepared_image& image);
    pixman_image* target(render::picture& picture);
    const held_region& region(const render::picture& picture, const render::detail::layer_step& step);
    void run_on_footprint(render::picture& picture, pixman_image* to, const render::detail::layer_step& step);
    void run_on_spans(render::picture& picture, pixman_image* to, const render::detail::layer_step& step);

    pixman_arrangement arrangement_;
    std::map<const render::detail::prepared_image*, std::unique_ptr<image_views>> views_;
    std::map<step_key, std::unique_ptr<held_region>> regions_;
    struct target_image {
        const uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        pixman_image* image = nullptr;
    };
    std::map<const render::picture*, target_image> targets_;
};

// One gauge drawn by pixman: every layer (`draw`), or with the renderer's
// own logic of keeping unchanged leading layers (`draw_changed`).
class pixman_painter {
public:
    explicit pixman_painter(pixman_arrangement arrangement = pixman_arrangement::footprints) : runner_(arrangement) {}
    const render::picture& draw(const std::vector<standin::element_state>& elements, const render::bitmap_set& bitmaps);
    const render::picture& draw_changed(const std::vector<standin::element_state>& elements,
                                        const render::bitmap_set& bitmaps);

private:
    pixman_step_runner runner_;
    render::detail::kept_layers kept_;
};

// How far two pictures of the same size lie apart, channel by channel.
struct picture_difference {
    int largest = 0;          // levels, over every channel of every pixel
    long beyond_two = 0;      // pixels with a channel more than 2 levels apart
    long pixels = 0;
};
void add_difference(const render::picture& a, const render::picture& b, picture_difference& total);

}  // namespace panel_benchmark
