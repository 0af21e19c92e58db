/*
 * Builds the picture of a panel window: a base of plain colour or stretched background bitmap,
 * with each gauge picture scaled to its place and blended over it in list order. Pixels are 32-bit
 * with alpha in the top byte and colours premultiplied, which scaling and blending both rely on.
 * The session functions collect a window's gauges and placeholders, choose its base and hand both
 * to the composing functions. New pictures made here get their pixel count from one checked
 * function, so an oversized one throws before its buffer is allocated.
 */
#include "panel_picture.h"

#include "bench_error.h"
#include "input_limits.h"
#include "message_text.h"
#include "panel_session.h"

#include "composition.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bench {
namespace {

// Fully opaque; blending over an opaque base keeps the window's alpha at 255.
constexpr uint32_t window_background = 0xFF202428;

// How much of source pixel `s` falls into target pixel `t` along one axis.
struct axis_weight {
    int source;
    double weight;
};

// Gives, for each target pixel, the source pixels it draws on, with weights that add up to 1, so
// flat areas keep their value. Shrinking 3 to 2 has scale 1.5: target 0 covers 0 to 1.5 and takes
// source 0 at 2/3 and source 1 at 1/3. The target length must be above zero, as it is a divisor.
std::vector<std::vector<axis_weight>> axis_weights(int source_length, int target_length)
{
    std::vector<std::vector<axis_weight>> weights(target_length);
    const double scale = static_cast<double>(source_length) / target_length;
    for (int t = 0; t < target_length; ++t) {
        double from = t * scale;
        double to = (t + 1) * scale;
        if (scale < 1.0) {
            // Enlarging: a target pixel lies within one or two source pixels;
            // take the two around its centre (bilinear), not a blocky copy.
            double centre = (t + 0.5) * scale - 0.5;
            int left = static_cast<int>(std::floor(centre));
            double fraction = centre - left;
            // At the edges both neighbours clamp to the same pixel. Enlarging 2 to 4, target 0 has
            // its centre at -0.25, so source 0 is taken twice, at 0.25 and 0.75, which still adds
            // up to 1.
            int a = std::clamp(left, 0, source_length - 1);
            int b = std::clamp(left + 1, 0, source_length - 1);
            weights[t] = {{a, 1.0 - fraction}, {b, fraction}};
            continue;
        }
        for (int s = static_cast<int>(std::floor(from)); s < std::min(source_length, static_cast<int>(std::ceil(to)));
             ++s) {
            double overlap = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
            if (overlap > 0) {
                weights[t].push_back({s, overlap / scale});
            }
        }
    }
    return weights;
}

std::array<double, 4> channels(uint32_t pixel)
{
    return {static_cast<double>(pixel >> 24), static_cast<double>((pixel >> 16) & 0xFF),
            static_cast<double>((pixel >> 8) & 0xFF), static_cast<double>(pixel & 0xFF)};
}

// Channels go back in the order they were split: alpha, red, green, blue. Clamping keeps a sum
// that ends slightly above 255 from spilling into the channel beside it.
uint32_t pack(const std::array<double, 4>& c)
{
    uint32_t pixel = 0;
    for (double channel : c) {
        pixel = (pixel << 8) | static_cast<uint32_t>(std::clamp(std::lround(channel), 0L, 255L));
    }
    return pixel;
}

}  // namespace

size_t pixel_count(int64_t width, int64_t height)
{
    // In 64 bits: in the 32-bit build width * height of two sides a layout
    // could give wraps round to a small buffer that is then written past.
    if (width < 0 || height < 0 || width > limits::picture_side || height > limits::picture_side ||
        width * height > limits::picture_pixels) {
        throw bench_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: expected at most " + std::to_string(limits::picture_side) + " a side and " +
                          std::to_string(limits::picture_pixels) + " in all");
    }
    return static_cast<size_t>(width * height);
}

render::picture scale_picture(const render::picture& source, int width, int height)
{
    // An equal size returns a plain copy, with no resampling and no size check.
    if (source.width == width && source.height == height) {
        return source;
    }
    render::picture target{width, height, std::vector<uint32_t>(pixel_count(width, height), 0)};
    // A zero side leaves nothing to scale, and this return keeps it out of the division in the
    // weights.
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) {
        return target;
    }
    auto columns = axis_weights(source.width, width);
    auto rows = axis_weights(source.height, height);
    // Horizontal pass of a source row into a floating-point row, then the
    // vertical sum over the rows a target row covers. Only the two source
    // rows last scaled are kept: consecutive target rows share those, and a
    // tall source shrunk to a wide place needs no buffer of its full height.
    struct scaled_row {
        // No row is -1, so an unused slot never matches.
        int source = -1;
        std::vector<std::array<double, 4>> pixels;
    };
    scaled_row kept[2];
    size_t next_slot = 0;
    auto scaled = [&](int y) -> const std::vector<std::array<double, 4>>& {
        for (const scaled_row& row : kept) {
            if (row.source == y) {
                return row.pixels;
            }
        }
        // Overwrites the slot filled longer ago. With rows 0 and 1 kept, asking for row 2 replaces
        // row 0, and row 1 stays for the next target row. The returned reference holds only until
        // a later call reuses its slot, so the caller adds a row up before asking for another.
        scaled_row& row = kept[next_slot];
        next_slot ^= 1;
        row.source = y;
        row.pixels.assign(static_cast<size_t>(width), {});
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (const axis_weight& w : columns[x]) {
                auto c = channels(source.pixels[static_cast<size_t>(y) * static_cast<size_t>(source.width) + w.source]);
                for (int i = 0; i < 4; ++i) {
                    // Premultiplied colours can be averaged directly: a fully transparent pixel
                    // adds no colour, so gauge edges get no dark or coloured fringe.
                    sum[i] += c[i] * w.weight;
                }
            }
            row.pixels[x] = sum;
        }
        return row.pixels;
    };
    std::vector<std::array<double, 4>> sums(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), std::array<double, 4>{});
        for (const axis_weight& w : rows[y]) {
            const auto& row = scaled(w.source);
            for (int x = 0; x < width; ++x) {
                for (int i = 0; i < 4; ++i) {
                    sums[x][i] += row[x][i] * w.weight;
                }
            }
        }
        for (int x = 0; x < width; ++x) {
            target.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = pack(sums[x]);
        }
    }
    return target;
}

render::picture compose_window(int width, int height, const std::vector<placed_picture>& gauges)
{
    return compose_window_over(
        render::picture{width, height, std::vector<uint32_t>(pixel_count(width, height), window_background)}, gauges);
}

render::picture compose_window_over(render::picture window, const std::vector<placed_picture>& gauges)
{
    const int width = window.width;
    const int height = window.height;
    for (const placed_picture& placed : gauges) {
        // The gauge is scaled whole and clipped afterwards, so one hanging over the window's edge
        // keeps its proportions and loses only the pixels outside.
        render::picture scaled = scale_picture(*placed.picture, placed.width, placed.height);
        for (int y = 0; y < scaled.height; ++y) {
            int wy = placed.y + y;
            if (wy < 0 || wy >= height) {
                continue;
            }
            for (int x = 0; x < scaled.width; ++x) {
                int wx = placed.x + x;
                if (wx < 0 || wx >= width) {
                    continue;
                }
                uint32_t over = scaled.pixels[static_cast<size_t>(y) * static_cast<size_t>(scaled.width) + x];
                uint32_t& under = window.pixels[static_cast<size_t>(wy) * static_cast<size_t>(width) + wx];
                // Premultiplied "over": result = over + under * (1 - alpha of over).
                double keep = 1.0 - (over >> 24) / 255.0;
                auto a = channels(over);
                auto b = channels(under);
                for (int i = 0; i < 4; ++i) {
                    // Alpha is blended by the same formula as the colours. Over alpha 128 on an
                    // opaque pixel, keep is 127/255, giving 128 + 127 = 255; a red of 64 over 32
                    // becomes about 80.
                    a[i] += b[i] * keep;
                }
                under = pack(a);
            }
        }
    }
    return window;
}

render::picture background_picture(const render::bitmap& image, int width, int height, uint32_t window_colour)
{
    render::picture straight{image.width, image.height, std::vector<uint32_t>(image.pixels.size())};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t colour = image.pixels[i] & 0xFFFFFF;
        // Exact black in the bitmap is replaced by the window colour, and every pixel is made
        // opaque. This happens before scaling, so resampled edges blend towards the window colour
        // and not towards black.
        straight.pixels[i] = colour == 0 ? window_colour : 0xFF000000u | colour;
    }
    return scale_picture(straight, width, height);
}

render::picture placeholder_picture(int width, int height, const std::string& label, const std::string& reason)
{
    // The fill is slightly translucent: with alpha 224, about an eighth of what lies beneath shows
    // through. The frame is opaque.
    render::picture box{width, height, std::vector<uint32_t>(pixel_count(width, height), 0xE0301818u)};
    // A frame two pixels wide and a diagonal hatch, so it never passes for a gauge.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            bool hatch = (x + y) % 16 == 0;
            if (frame) {
                box.pixels[static_cast<size_t>(y) * width + x] = 0xFFE0A040u;
            } else if (hatch) {
                box.pixels[static_cast<size_t>(y) * width + x] = 0xE0603020u;
            }
        }
    }
    // A sixth of the height, held between 8 and 18: a box 60 high gets lines of 10, one 120 high
    // gets 18.
    int line_height = std::clamp(height / 6, 8, 18);
    render::detail::target to = render::detail::target::whole(box);
    auto write = [&](const std::string& text, int row, uint32_t colour) {
        ELEMENT_STRING string{};
        string.header.position = {4, row};
        string.box_width = std::max(0, width - 8);
        string.box_height = line_height;
        string.text_colour = colour;
        string.font_weight = 500;
        try {
            render::detail::draw_text(to, string, message_excerpt(text, 60));
        } catch (const std::exception&) {
            // No font on this machine: the box and the summary still say it.
        }
    };
    // Text is left out where two lines would not fit. At height 24 the lines are 8 high and start
    // at rows 4 and 14, so the second ends at row 22, just inside the frame.
    if (height >= 2 * line_height + 8 && width > 16) {
        write(label, 4, 0xFFFFFF);
        write(reason, 6 + line_height, 0xF0C080);
    }
    return box;
}

render::picture compose_session_window(const panel_session& session, const std::vector<render::picture>& pictures,
                                       size_t window)
{
    std::vector<placed_picture> placed;
    for (size_t g = 0; g < session.gauges().size(); ++g) {
        const session_gauge& gauge = session.gauges()[g];
        if (gauge.window == window) {
            // Pictures are matched to gauges by index, so the list must follow the session's gauge
            // order and cover all its windows, not just this one.
            placed.push_back({&pictures[g], gauge.x, gauge.y, gauge.width, gauge.height});
        }
    }
    const auto& layout_window = session.layout().windows.at(window);
    // Placeholders lie over the gauges: what is missing is never hidden.
    std::vector<render::picture> boxes;
    // The boxes are all built before any address is taken, because a growing vector moves its
    // elements and would leave earlier pointers dangling.
    for (const session_placeholder& placeholder : session.placeholders()) {
        if (placeholder.window == window) {
            boxes.push_back(placeholder_picture(placeholder.width, placeholder.height,
                                                placeholder.module_name + "!" + placeholder.gauge_name,
                                                placeholder.reason));
        }
    }
    size_t box = 0;
    for (const session_placeholder& placeholder : session.placeholders()) {
        if (placeholder.window == window) {
            // The counter finds the right box only because this loop visits the same placeholders,
            // in the same order and with the same test, as the one above.
            placed.push_back({&boxes[box++], placeholder.x, placeholder.y, placeholder.width, placeholder.height});
        }
    }
    std::optional<render::picture> base = session_window_background(session, window);
    if (!base) {
        return compose_window(layout_window.width, layout_window.height, placed);
    }
    return compose_window_over(std::move(*base), placed);
}

std::optional<render::picture> session_window_background(const panel_session& session, size_t window)
{
    const auto& layout_window = session.layout().windows.at(window);
    uint32_t colour = layout_window.background_colour ? 0xFF000000u | *layout_window.background_colour
                                                      : window_background;
    const std::optional<render::bitmap>& background = session.backgrounds().at(window);
    // Nothing is returned when the window has neither bitmap nor colour of its own, and the caller
    // then uses the default colour. With a bitmap, the colour only shows where the bitmap is
    // black; with a colour alone, the base is a flat fill.
    if (!background && !layout_window.background_colour) {
        return std::nullopt;
    }
    if (background) {
        return background_picture(*background, layout_window.width, layout_window.height, colour);
    }
    return render::picture{layout_window.width, layout_window.height,
                           std::vector<uint32_t>(pixel_count(layout_window.width, layout_window.height), colour)};
}

}  // namespace bench
