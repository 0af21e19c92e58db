#include "gauge_renderer.h"

#include "element_layers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace render {
namespace {

using standin::element_state;

// Draws elements of a chain onto a picture.
class chain_painter {
public:
    chain_painter(const std::vector<element_state>& elements, const bitmap_set& bitmaps) : chain_(elements, bitmaps) {}

    // The whole chain, over every pixel of `image`: the root copied with the
    // clearing of the rest in one pass where it lies at (0, 0).
    void paint(picture& image, size_t count) const
    {
        const detail::prepared_image& root = chain_.root();
        image.width = root.width;
        image.height = root.height;
        image.pixels.resize(static_cast<size_t>(root.width) * static_cast<size_t>(root.height));
        steps_.clear();
        chain_.append(0, count, steps_);
        const detail::target whole = detail::target::whole(image);
        size_t first = 0;
        if (!steps_.empty() && steps_.front().what == detail::layer_step::action::copy && steps_.front().image == &root &&
            steps_.front().x == 0 && steps_.front().y == 0) {
            detail::draw_root(whole, root);
            first = 1;
        } else {
            std::fill(image.pixels.begin(), image.pixels.end(), 0u);
        }
        steps_.erase(steps_.begin(), steps_.begin() + static_cast<ptrdiff_t>(first));
        detail::draw_steps(whole, steps_);
    }

    // Draws elements [from, to) and adds the boxes they drew in to `drawn`.
    void draw_layers(picture& image, size_t from, size_t to, std::vector<detail::pixel_box>& drawn) const
    {
        steps_.clear();
        chain_.append(from, to, steps_);
        for (const detail::layer_step& step : steps_) {
            const detail::pixel_box box = detail::step_bounds(step, image.width, image.height);
            if (box.x0 < box.x1) {
                drawn.push_back(box);
            }
        }
        detail::draw_steps(detail::target::whole(image), steps_);
    }

    void draw_layers(picture& image, size_t from, size_t to) const
    {
        steps_.clear();
        chain_.append(from, to, steps_);
        detail::draw_steps(detail::target::whole(image), steps_);
    }

private:
    detail::chain_steps chain_;
    mutable std::vector<detail::layer_step> steps_;
};

bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    // Bit for bit, so that a value that is not a number equals itself.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

struct element_key {
    const ELEMENT_HEADER* element;
    int32_t kind;
    int32_t bitmap_id;
    std::vector<double> values;
    std::string text;
    bool hidden;

    explicit element_key(const element_state& state)
        : element(state.element), kind(state.kind), bitmap_id(state.bitmap_id), values(state.values), text(state.text),
          hidden(state.hidden)
    {
    }

    bool same(const element_state& state) const
    {
        return element == state.element && kind == state.kind && bitmap_id == state.bitmap_id && hidden == state.hidden &&
               same_values(values, state.values) && text == state.text;
    }
};

}  // namespace

struct gauge_painter::kept_layers {
    const bitmap_set* bitmaps = nullptr;
    std::vector<element_key> previous;
    picture base;              // the first `base_layers` elements drawn
    size_t base_layers = 0;
    bool frame_valid = false;
    std::vector<detail::pixel_box> drawn_over_base;  // where the frame may differ from the base
};

namespace {

void restore(picture& frame, const picture& base, const std::vector<detail::pixel_box>& boxes)
{
    for (const detail::pixel_box& box : boxes) {
        for (int32_t y = box.y0; y < box.y1; ++y) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(box.x0);
            std::memcpy(frame.pixels.data() + at, base.pixels.data() + at, sizeof(uint32_t) * static_cast<size_t>(box.x1 - box.x0));
        }
    }
}

}  // namespace

picture draw_elements(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    const chain_painter painter(elements, bitmaps);
    picture image;
    painter.paint(image, elements.size());
    return image;
}

picture draw_gauge(const standin::gauge_instance& gauge, const bitmap_set& bitmaps)
{
    return draw_elements(gauge.elements(), bitmaps);
}

gauge_painter::gauge_painter() : kept_(std::make_unique<kept_layers>()) {}

gauge_painter::~gauge_painter() = default;

const picture& gauge_painter::draw(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    const chain_painter painter(elements, bitmaps);
    painter.paint(frame_, elements.size());
    kept_->frame_valid = false;
    return frame_;
}

const picture& gauge_painter::draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    kept_layers& kept = *kept_;
    const chain_painter painter(elements, bitmaps);
    size_t first_changed = 0;
    if (kept.bitmaps == &bitmaps && kept.previous.size() == elements.size()) {
        while (first_changed < elements.size() && kept.previous[first_changed].same(elements[first_changed])) {
            ++first_changed;
        }
    } else {
        kept.bitmaps = &bitmaps;
        kept.base_layers = 0;
        kept.frame_valid = false;
    }
    if (first_changed == elements.size() && kept.frame_valid) {
        return frame_;
    }
    // The kept picture holds the layers before the first that changed, so
    // that a gauge whose needle alone moves redraws the needle alone; the
    // frame is made the kept picture again only where the last frame drew
    // over it.
    bool frame_matches_base_elsewhere = kept.frame_valid && frame_.width == kept.base.width &&
                                        frame_.height == kept.base.height;
    if (first_changed < kept.base_layers || kept.base_layers == 0) {
        painter.paint(kept.base, std::max<size_t>(1, first_changed));
        kept.base_layers = std::max<size_t>(1, first_changed);
        frame_matches_base_elsewhere = false;
    } else if (first_changed < elements.size()) {
        // Layers drawn over the kept picture last frame, unchanged, join it.
        painter.draw_layers(kept.base, kept.base_layers, first_changed);
        kept.base_layers = first_changed;
    }
    if (frame_matches_base_elsewhere) {
        restore(frame_, kept.base, kept.drawn_over_base);
    } else {
        frame_ = kept.base;
    }
    kept.drawn_over_base.clear();
    painter.draw_layers(frame_, kept.base_layers, elements.size(), kept.drawn_over_base);
    kept.previous.clear();
    for (const standin::element_state& state : elements) {
        kept.previous.emplace_back(state);
    }
    kept.frame_valid = true;
    return frame_;
}

}  // namespace render
