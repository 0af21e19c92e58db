#include "kept_layers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace render::detail {
namespace {

bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    // Bit for bit, so that a value that is not a number equals itself.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void restore(picture& frame, const picture& base, const std::vector<pixel_box>& boxes)
{
    for (const pixel_box& box : boxes) {
        for (int32_t y = box.y0; y < box.y1; ++y) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(box.x0);
            std::memcpy(frame.pixels.data() + at, base.pixels.data() + at, sizeof(uint32_t) * static_cast<size_t>(box.x1 - box.x0));
        }
    }
}

}  // namespace

struct kept_layers::element_key {
    const ELEMENT_HEADER* element;
    int32_t kind;
    int32_t bitmap_id;
    std::vector<double> values;
    std::string text;
    bool hidden;

    explicit element_key(const standin::element_state& state)
        : element(state.element), kind(state.kind), bitmap_id(state.bitmap_id), values(state.values), text(state.text),
          hidden(state.hidden)
    {
    }

    bool same(const standin::element_state& state) const
    {
        return element == state.element && kind == state.kind && bitmap_id == state.bitmap_id && hidden == state.hidden &&
               same_values(values, state.values) && text == state.text;
    }
};

kept_layers::kept_layers() = default;

kept_layers::~kept_layers() = default;

const picture& kept_layers::draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps,
                                         layer_composer& compose)
{
    size_t first_changed = 0;
    if (bitmaps_ == &bitmaps && previous_.size() == elements.size()) {
        while (first_changed < elements.size() && previous_[first_changed].same(elements[first_changed])) {
            ++first_changed;
        }
    } else {
        bitmaps_ = &bitmaps;
        base_layers_ = 0;
        frame_valid_ = false;
    }
    if (first_changed == elements.size() && frame_valid_) {
        return frame_;
    }
    // The kept picture holds the layers before the first that changed, so
    // that a gauge whose needle alone moves redraws the needle alone; the
    // frame is made the kept picture again only where the last frame drew
    // over it.
    bool frame_matches_base_elsewhere = frame_valid_ && frame_.width == base_.width && frame_.height == base_.height;
    if (first_changed < base_layers_ || base_layers_ == 0) {
        compose.paint(base_, std::max<size_t>(1, first_changed));
        base_layers_ = std::max<size_t>(1, first_changed);
        frame_matches_base_elsewhere = false;
    } else if (first_changed < elements.size()) {
        // Layers drawn over the kept picture last frame, unchanged, join it.
        compose.draw(base_, base_layers_, first_changed, nullptr);
        base_layers_ = first_changed;
    }
    if (frame_matches_base_elsewhere) {
        restore(frame_, base_, drawn_over_base_);
    } else {
        frame_ = base_;
    }
    drawn_over_base_.clear();
    compose.draw(frame_, base_layers_, elements.size(), &drawn_over_base_);
    previous_.clear();
    for (const standin::element_state& state : elements) {
        previous_.emplace_back(state);
    }
    frame_valid_ = true;
    return frame_;
}

}  // namespace render::detail
