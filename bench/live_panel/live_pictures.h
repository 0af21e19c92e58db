#pragma once

// The pictures the live workbench sends: each gauge's picture as last
// drawn, the serial at which it last changed, and its PNG once asked for.

#include "gauge_renderer.h"
#include "panel_session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

std::string encode_live_picture(const render::picture& picture);

// When a gauge is drawn again after a change of the panel.
enum class picture_drawing {
    // Only when what its elements showed at its last draw (values, texts,
    // hide bits, bitmaps) differs from what its picture was drawn from: the
    // picture is a function of that alone.
    when_shown_changes,
    // Every gauge after every change, as a check of the above.
    every_gauge,
};

class live_pictures {
public:
    explicit live_pictures(picture_drawing drawing) : drawing_(drawing) {}

    // A new panel: nothing drawn yet.
    void reset(size_t gauge_count);
    // Every picture brought up to date with the session; one that changed
    // takes `serial` as its version.
    void update(const panel_session& session, uint64_t serial);

    uint64_t version(size_t gauge) const { return pictures_.at(gauge).version; }
    const render::picture& picture(size_t gauge) const { return pictures_.at(gauge).picture; }
    const std::string& png(size_t gauge);

private:
    // What a picture was drawn from.
    struct drawn_from {
        const standin::gauge_instance* instance = nullptr;
        const render::bitmap_set* bitmaps = nullptr;
        std::vector<standin::element_state> elements;
    };
    struct kept_picture {
        render::picture picture;
        uint64_t version = 0;  // 0: never drawn
        std::string png;       // empty until asked for
        drawn_from source;
    };

    picture_drawing drawing_;
    std::vector<kept_picture> pictures_;
};

}  // namespace bench
