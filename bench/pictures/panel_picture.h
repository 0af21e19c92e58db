#pragma once

// A panel window as the user sees it: each gauge's picture scaled to its
// place in the window and laid over the window's background in panel order.

#include "gauge_renderer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct placed_picture {
    const render::picture* picture = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
};

// width * height, checked in 64 bits against the bench's picture limits
// (input_limits.h); throws bench_error beyond them.
size_t pixel_count(int64_t width, int64_t height);

// Resamples by the area each target pixel covers in the source, so that a
// gauge shrunk to its place keeps its thin marks as lighter lines instead of
// losing them between samples. Works on the premultiplied pixels.
render::picture scale_picture(const render::picture& source, int width, int height);

// Background: opaque dark grey, as the panel behind the gauges.
render::picture compose_window(int width, int height, const std::vector<placed_picture>& gauges);
// The same over a base picture of the window's size (its background).
render::picture compose_window_over(render::picture window, const std::vector<placed_picture>& gauges);

// A bitmap as the window's base picture: stretched to width x height, pure
// black letting the window's own colour through, as in every bitmap.
render::picture background_picture(const render::bitmap& image, int width, int height, uint32_t window_colour);

// A labelled box: "MODULE!GAUGE" and the reason, in a picture of its place's size.
render::picture placeholder_picture(int width, int height, const std::string& label, const std::string& reason);

class panel_session;

// Window `window` of a session's panel, from one picture per gauge in the
// session's order.
// The window's own background under its gauges (its bitmap stretched over
// it, or its background colour); none for a window with neither.
std::optional<render::picture> session_window_background(const panel_session& session, size_t window);

render::picture compose_session_window(const panel_session& session, const std::vector<render::picture>& pictures,
                                       size_t window);

}  // namespace bench
