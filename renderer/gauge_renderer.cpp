/*
 * Draws a gauge's picture, either into a new picture or into a frame kept between calls. A painter
 * is built for each call, because it only refers to the caller's elements and bitmaps; it turns
 * them into steps and carries these out. What lasts from call to call is held by gauge_painter,
 * whose returned pictures are references to that kept storage.
 */
#include "gauge_renderer.h"

#include "element_layers.h"
#include "kept_layers.h"

#include <algorithm>
#include <string>

namespace render {
namespace {

using standin::element_state;

// Draws elements of a chain onto a picture with the renderer's composition.
class chain_painter : public detail::layer_composer {
public:
    chain_painter(const std::vector<element_state>& elements, const bitmap_set& bitmaps) : chain_(elements, bitmaps) {}

    // The whole chain, over every pixel of `image`: the root copied with the
    // clearing of the rest in one pass where it lies at (0, 0).
    void paint(picture& image, size_t count) override
    {
        const detail::prepared_image& root = chain_.root();
        image.width = root.width;
        image.height = root.height;
        // Old pixels may survive the resize, so one of the two branches below must overwrite the
        // whole picture before other steps are drawn.
        image.pixels.resize(static_cast<size_t>(root.width) * static_cast<size_t>(root.height));
        steps_.clear();
        chain_.append(0, count, steps_);
        const detail::target whole = detail::target::whole(image);
        size_t first = 0;
        // A hidden root, or one placed elsewhere, fails this test; the picture is then cleared and
        // all steps are drawn the ordinary way.
        if (!steps_.empty() && steps_.front().what == detail::layer_step::action::copy && steps_.front().image == &root &&
            steps_.front().x == 0 && steps_.front().y == 0) {
            detail::draw_root(whole, root);
            first = 1;
        } else {
            std::fill(image.pixels.begin(), image.pixels.end(), 0u);
        }
        // Drops the root's step if it was drawn above, so that it is not drawn twice.
        steps_.erase(steps_.begin(), steps_.begin() + static_cast<ptrdiff_t>(first));
        detail::draw_steps(whole, steps_);
    }

    // Draws over what `image` already holds, without sizing or clearing it. Boxes are added to
    // `drawn` without emptying it first, and steps that can change no pixel add none.
    void draw(picture& image, size_t from, size_t to, std::vector<detail::pixel_box>* drawn) override
    {
        steps_.clear();
        chain_.append(from, to, steps_);
        if (drawn != nullptr) {
            for (const detail::layer_step& step : steps_) {
                const detail::pixel_box box = detail::step_bounds(step, image.width, image.height);
                if (box.x0 < box.x1) {
                    drawn->push_back(box);
                }
            }
        }
        detail::draw_steps(detail::target::whole(image), steps_);
    }

private:
    detail::chain_steps chain_;
    // A member so that its storage is reused by later calls on the same painter.
    std::vector<detail::layer_step> steps_;
};

}  // namespace

picture draw_elements(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    chain_painter painter(elements, bitmaps);
    picture image;
    painter.paint(image, elements.size());
    return image;
}

picture draw_gauge(const standin::gauge_instance& gauge, const bitmap_set& bitmaps)
{
    return draw_elements(gauge.elements(), bitmaps);
}

gauge_painter::gauge_painter() : kept_(std::make_unique<detail::kept_layers>()) {}

// Defined here because destroying the unique_ptr needs the full type of the kept layers.
gauge_painter::~gauge_painter() = default;

const picture& gauge_painter::draw(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    // Built before the frame is touched, so an empty chain throws with the kept frame unchanged.
    chain_painter painter(elements, bitmaps);
    picture& frame = kept_->frame();
    painter.paint(frame, elements.size());
    // This frame was painted directly and not through draw_changed, so the kept layers are told
    // once painting is done.
    kept_->forget_frame();
    return frame;
}

const picture& gauge_painter::draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    chain_painter painter(elements, bitmaps);
    return kept_->draw_changed(elements, bitmaps, painter);
}

}  // namespace render
