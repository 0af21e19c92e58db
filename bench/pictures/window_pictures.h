#pragma once

// What a panel window shows besides its gauges: its background bitmap
// stretched over it, and a placeholder box where a gauge stands whose module
// the bench could not load.

#include "gauge_renderer.h"

#include <string>

namespace bench {

// A bitmap as the window's base picture: stretched to width x height, pure
// black letting the window's own colour through, as in every bitmap.
render::picture background_picture(const render::bitmap& image, int width, int height, uint32_t window_colour);

// A labelled box: "MODULE!GAUGE" and the reason, in a picture of its place's size.
render::picture placeholder_picture(int width, int height, const std::string& label, const std::string& reason);

}  // namespace bench
