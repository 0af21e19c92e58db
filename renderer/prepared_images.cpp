// Bitmaps made ready for composition: colour key to alpha, premultiplied,
// framed, with their runs of drawn, opening and marking pixels and the ring
// that bounds what a turned image can cover.
#include "composition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace render {
namespace detail {
namespace {

// True when no channel exceeds the limit. Pure black passes as well, so callers that mean drawn
// pixels must rule it out themselves.
bool near_black(uint32_t rgb)
{
    return ((rgb >> 16) & 0xff) <= opening_channel_limit && ((rgb >> 8) & 0xff) <= opening_channel_limit &&
           (rgb & 0xff) <= opening_channel_limit;
}

// Runs of one row where `keep` holds for a pixel.
template <typename keep_pixel>
void add_row_runs(row_runs& runs, const uint32_t* row, int32_t width, keep_pixel keep)
{
    // Runs are half-open and as long as possible: a row kept at pixels 1, 2 and 4 gives [1, 3) and
    // [4, 5).
    int32_t x = 0;
    while (x < width) {
        while (x < width && !keep(row[x])) {
            ++x;
        }
        const int32_t begin = x;
        while (x < width && keep(row[x])) {
            ++x;
        }
        if (x > begin) {
            runs.add(begin, x);
        }
    }
    // Called for a row without runs too, so that the rows stay in step with y.
    runs.end_row();
}

}  // namespace

// Checks the bitmap, then builds its framed pixels, its runs and its bounding box in one pass over
// the rows, and last the ring from the finished runs and box.
prepared_image prepare(const bitmap& image)
{
    // Negative sizes are ruled out first, because converted to size_t they would become huge
    // values.
    if (image.width < 0 || image.height < 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        throw std::runtime_error("bitmap of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " pixels holds " + std::to_string(image.pixels.size()) + " pixels");
    }
    // With the frame added, 30000 becomes 30002, which still fits the whole part of a signed 16.16
    // coordinate, below 32768.
    if (image.width > 30000 || image.height > 30000) {
        throw std::runtime_error("bitmap of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " pixels is larger than a gauge can use");
    }
    prepared_image ready;
    ready.width = image.width;
    ready.height = image.height;
    ready.stride = image.width + 2;
    // All zero, so the frame is transparent: samples at the image's edge fade out and find
    // neighbours to read. Image pixel (x, y) lies at row y + 1, column x + 1.
    ready.framed.assign(static_cast<size_t>(ready.stride) * static_cast<size_t>(image.height + 2), 0);
    ready.drawn.start(image.height);
    ready.opening.start(image.height);
    ready.marking.start(image.height);
    ready.x0 = image.width;
    ready.y0 = image.height;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* source = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint32_t* framed_row = ready.framed.data() + static_cast<size_t>(y + 1) * ready.stride + 1;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t rgb = source[x] & 0xffffff;
            if (rgb != 0) {
                // Alpha is full here, so the premultiplied colour is the colour itself.
                framed_row[x] = 0xff000000u | rgb;
                ready.x0 = std::min(ready.x0, x);
                ready.x1 = std::max(ready.x1, x + 1);
                ready.y0 = std::min(ready.y0, y);
                ready.y1 = std::max(ready.y1, y + 1);
            }
        }
        add_row_runs(ready.drawn, source, image.width, [](uint32_t p) { return (p & 0xffffff) != 0; });
        add_row_runs(ready.opening, source, image.width,
                     [](uint32_t p) { return (p & 0xffffff) != 0 && near_black(p & 0xffffff); });
        add_row_runs(ready.marking, source, image.width,
                     [](uint32_t p) { return (p & 0xffffff) != 0 && !near_black(p & 0xffffff); });
    }
    // A drawn pixel raises x1 to at least 1, so zero means that nothing is drawn. The box is made
    // empty and no ring is computed, as there is no centre to measure from.
    if (ready.x1 == 0) {
        ready.x0 = ready.y0 = ready.x1 = ready.y1 = 0;
        return ready;
    }
    // A sample is non-zero only within a pixel of a drawn pixel's centre in
    // each direction, so within the square root of 2 of it.
    ready.centre_u = (ready.x0 + ready.x1) / 2.0;
    ready.centre_v = (ready.y0 + ready.y1) / 2.0;
    double nearest = HUGE_VAL, farthest = 0;
    for (int32_t y = ready.y0; y < ready.y1; ++y) {
        const double dv = y + 0.5 - ready.centre_v;
        for (const pixel_run* run = ready.drawn.begin(y); run != ready.drawn.end(y); ++run) {
            const double first = run->begin + 0.5 - ready.centre_u, last = run->end - 0.5 - ready.centre_u;
            // The run's smallest horizontal distance from the centre, taken as zero when the run
            // spans it. The run [2, 6) about 4 has its end centres at -1.5 and 1.5 and gives 0;
            // this can only make the inner radius smaller, never cut off a drawn pixel.
            const double closest = first > 0 ? first : (last < 0 ? last : 0.0);
            nearest = std::min(nearest, std::hypot(closest, dv));
            farthest = std::max(farthest, std::max(std::hypot(first, dv), std::hypot(last, dv)));
        }
    }
    // Slightly above the square root of 2, so rounding does not make the ring too tight.
    constexpr double reach = 1.4143;
    ready.inner_radius = std::max(0.0, nearest - reach);
    ready.outer_radius = farthest + reach;
    const double half_diagonal = std::hypot(ready.x1 - ready.x0, ready.y1 - ready.y0) / 2 + reach;
    // The ring is worth using only if it has a hole or is clearly smaller than the circle round
    // the box. A solid 100 x 100 square reaches about 71.4 of 72.1 and does not qualify; a disc of
    // that width reaches about 51 and does.
    ready.ring_clips = ready.inner_radius > 0 || ready.outer_radius < 0.95 * half_diagonal;
    return ready;
}

}  // namespace detail

// Returns the prepared form, making it at first use; null when the set lacks the id. An entry
// counts only while both the bitmap's address and its pixel buffer's are unchanged, so a replaced
// bitmap is prepared anew. Colours altered in place would go unnoticed.
const detail::prepared_image* prepared_bitmaps::find(const bitmap_set& set, int32_t id)
{
    const bitmap* source = set.find(id);
    if (source == nullptr) {
        return nullptr;
    }
    auto found = entries_.find(id);
    if (found != entries_.end() && found->second.source == source && found->second.source_pixels == source->pixels.data()) {
        return found->second.image.get();
    }
    // Prepared before the entry is touched, so an exception leaves the cache as it was. Storing
    // the new image drops the old one, and with it pointers returned earlier for this id.
    auto image = std::make_unique<detail::prepared_image>(detail::prepare(*source));
    const detail::prepared_image* ready = image.get();
    entries_[id] = {source, source->pixels.data(), std::move(image)};
    return ready;
}

}  // namespace render
