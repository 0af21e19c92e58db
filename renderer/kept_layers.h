#pragma once

// Keeping the leading layers of a gauge from frame to frame: the picture of
// the elements before the first whose values, text or hide bit changed is
// kept, and a frame draws only from that element on. The logic is apart
// from the composition so that a benchmark can run another composition
// through exactly the same keeping.

#include "element_layers.h"

#include <vector>

namespace render::detail {

// What keeping needs of a composition, for the chain of one frame.
class layer_composer {
public:
    virtual ~layer_composer() = default;
    // Elements [0, count) over every pixel of `image`, made the root's size.
    virtual void paint(picture& image, size_t count) = 0;
    // Elements [from, to) over `image`; the boxes they drew in are added to
    // `drawn` when it is given.
    virtual void draw(picture& image, size_t from, size_t to, std::vector<pixel_box>* drawn) = 0;
};

class kept_layers {
public:
    kept_layers();
    ~kept_layers();
    kept_layers(const kept_layers&) = delete;
    kept_layers& operator=(const kept_layers&) = delete;

    // The frame for these elements, drawn with `compose` from the first
    // element that changed since the last call.
    const picture& draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps,
                                layer_composer& compose);
    // The next frame is drawn again from the kept picture.
    void forget_frame() { frame_valid_ = false; }
    picture& frame() { return frame_; }

private:
    struct element_key;

    const bitmap_set* bitmaps_ = nullptr;
    std::vector<element_key> previous_;
    picture base_;  // the first `base_layers_` elements drawn
    size_t base_layers_ = 0;
    picture frame_;
    bool frame_valid_ = false;
    std::vector<pixel_box> drawn_over_base_;  // where the frame may differ from the base
};

}  // namespace render::detail
