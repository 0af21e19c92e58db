// Prepared images put on a picture: a plain copy of their drawn runs, or a
// filtered walk clipped to the image's footprint, its ring and a mask.
#include "composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {
namespace detail {
namespace {

// Calls `use` for each part of [begin, end) covered by the runs, which lie
// `shift` pixels further right on the picture than in their row.
template <typename use_part>
void for_each_covered(const pixel_run* run, const pixel_run* last, int32_t shift, int32_t begin, int32_t end,
                      use_part use)
{
    for (; run != last; ++run) {
        const int32_t from = std::max(begin, run->begin + shift);
        const int32_t to = std::min(end, run->end + shift);
        if (from < to) {
            use(from, to);
        }
    }
}

// The smallest k at which start + k * step reaches `bound`, for step > 0:
// estimated in double precision, where these whole numbers are exact, and
// corrected by whole steps (no 64-bit division, which is a library call in
// the 32-bit build).
int64_t first_reaching(int64_t start, int64_t step, int64_t bound)
{
    auto k = static_cast<int64_t>(std::ceil(static_cast<double>(bound - start) / static_cast<double>(step)));
    while (start + k * step < bound) {
        ++k;
    }
    while (start + (k - 1) * step >= bound) {
        --k;
    }
    return k;
}

// Narrows [first, last] to the steps k at which low <= start + k * step <= high.
void clip_steps(int64_t start, int64_t step, int64_t low, int64_t high, int64_t& first, int64_t& last)
{
    if (step == 0) {
        if (start < low || start > high) {
            last = first - 1;
        }
        return;
    }
    if (step < 0) {
        // The same walk seen backwards: -high <= -start + k * -step <= -low.
        const int64_t mirrored_low = -high;
        high = -low;
        low = mirrored_low;
        start = -start;
        step = -step;
    }
    first = std::max(first, first_reaching(start, step, low));
    last = std::min(last, first_reaching(start, step, high + 1) - 1);
}

bool is_whole(double value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9 && value == std::floor(value);
}

// Calls use(row, from, end, source) for each span of the picture an
// integer-translated image is copied to, through the mask's opening when
// there is one; `source` is the image row shifted to picture columns.
template <typename use_span>
void for_each_copied_span(const target& to, const prepared_image& image, int32_t x, int32_t y, const prepared_image* mask,
                          int32_t mask_x, int32_t mask_y, use_span use)
{
    int32_t row_from = std::max(to.clip_y0, y + image.y0);
    int32_t row_to = std::min(to.clip_y1, y + image.y1);
    if (mask != nullptr) {
        row_from = std::max(row_from, mask_y + mask->y0);
        row_to = std::min(row_to, mask_y + mask->y1);
    }
    for (int32_t row = row_from; row < row_to; ++row) {
        const uint32_t* source = image.row(row - y) - x;
        for_each_covered(image.drawn.begin(row - y), image.drawn.end(row - y), x, to.clip_x0, to.clip_x1,
                         [&](int32_t from, int32_t end) {
                             if (mask == nullptr) {
                                 use(row, from, end, source);
                                 return;
                             }
                             const int32_t mask_row = row - mask_y;
                             for_each_covered(mask->opening.begin(mask_row), mask->opening.end(mask_row), mask_x, from, end,
                                              [&](int32_t part_from, int32_t part_end) {
                                                  use(row, part_from, part_end, source);
                                              });
                         });
    }
}

// The integer-translation case: drawn image pixels copied, through the mask's
// opening when there is one.
void copy_translated(const target& to, const prepared_image& image, int32_t x, int32_t y, const prepared_image* mask,
                     int32_t mask_x, int32_t mask_y)
{
    for_each_copied_span(to, image, x, y, mask, mask_x, mask_y,
                         [&](int32_t row, int32_t from, int32_t end, const uint32_t* source) {
                             std::memcpy(to.row(row) + from, source + from, sizeof(uint32_t) * static_cast<size_t>(end - from));
                         });
}

bool is_integer_shift(const affine& m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && is_whole(m.e) && is_whole(m.f);
}

// A filtered placement made ready to be walked row by row: the box of the
// picture it can reach, the way back from picture to image, and the 16.16
// fixed-point walk through the framed image.
struct filtered_walk {
    int32_t box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
    double e = 0, f = 0;
    // Picture to image: u = ia (x - e) + ib (y - f), v = ic (x - e) + id (y - f).
    double ia = 0, ib = 0, ic = 0, id = 0;
    // Framed fixed-point coordinates p = (u + 0.5) * 65536: the sample at u
    // reads framed pixels p >> 16 and the one after, which may be non-zero
    // only for p within [x0, x1 + 1) pixels, and always lie inside the frame.
    int64_t low_u = 0, high_u = 0, low_v = 0, high_v = 0;
    int64_t step_u = 0, step_v = 0;
    // A turn keeps distances, so the ring of the image about its centre is
    // a ring of the picture about the centre's place (ring_x, ring_y).
    bool rigid = false;
    double ring_x = 0, ring_y = 0;
};

// The walk of the image under `m`; false when it draws nothing (a placement
// that is degenerate, not finite, shrinks too far, or lies outside the clip).
bool plan_walk(const target& to, const prepared_image& image, const affine& m, const prepared_image* mask, int32_t mask_x,
               int32_t mask_y, filtered_walk& walk)
{
    const double determinant = m.a * m.d - m.b * m.c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-9 || !std::isfinite(m.e) || !std::isfinite(m.f)) {
        return false;
    }
    walk.ia = m.d / determinant, walk.ib = -m.b / determinant, walk.ic = -m.c / determinant, walk.id = m.a / determinant;
    if (std::fabs(walk.ia) > 256 || std::fabs(walk.ic) > 256) {
        return false;
    }
    walk.e = m.e;
    walk.f = m.f;

    // Samples can be non-zero only within half a pixel of the drawn bounds.
    const double corners_u[2] = {image.x0 - 0.5, image.x1 + 0.5};
    const double corners_v[2] = {image.y0 - 0.5, image.y1 + 0.5};
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (double u : corners_u) {
        for (double v : corners_v) {
            const double x = m.a * u + m.b * v + m.e;
            const double y = m.c * u + m.d * v + m.f;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    double clip_x0 = to.clip_x0, clip_x1 = to.clip_x1, clip_y0 = to.clip_y0, clip_y1 = to.clip_y1;
    if (mask != nullptr) {
        clip_x0 = std::max(clip_x0, static_cast<double>(mask_x + mask->x0));
        clip_x1 = std::min(clip_x1, static_cast<double>(mask_x + mask->x1));
        clip_y0 = std::max(clip_y0, static_cast<double>(mask_y + mask->y0));
        clip_y1 = std::min(clip_y1, static_cast<double>(mask_y + mask->y1));
    }
    // Compared before they are made integers: an image placed far off the
    // picture has bounds no integer holds.
    const double x0 = std::max(clip_x0, std::floor(left)), x1 = std::min(clip_x1, std::ceil(right));
    const double y0 = std::max(clip_y0, std::floor(top)), y1 = std::min(clip_y1, std::ceil(bottom));
    if (!(x0 < x1) || !(y0 < y1)) {
        return false;
    }
    walk.box_x0 = static_cast<int32_t>(x0), walk.box_x1 = static_cast<int32_t>(x1);
    walk.box_y0 = static_cast<int32_t>(y0), walk.box_y1 = static_cast<int32_t>(y1);

    walk.low_u = image.x0 * fixed_one, walk.high_u = (image.x1 + 1) * fixed_one - 1;
    walk.low_v = image.y0 * fixed_one, walk.high_v = (image.y1 + 1) * fixed_one - 1;
    walk.step_u = std::llround(walk.ia * fixed_one);
    walk.step_v = std::llround(walk.ic * fixed_one);
    walk.rigid = image.ring_clips && std::fabs(m.a - m.d) < 1e-12 && std::fabs(m.b + m.c) < 1e-12 &&
                 std::fabs(m.a * m.a + m.c * m.c - 1) < 1e-12;
    walk.ring_x = m.a * image.centre_u + m.b * image.centre_v + m.e;
    walk.ring_y = m.c * image.centre_u + m.d * image.centre_v + m.f;
    return true;
}

// One row of a walk: the pixels [from, end) whose samples may be non-zero,
// less the hole [hole_from, hole_end) inside a turned ring, and the fixed-
// point sample place at the box's left edge.
struct walked_row {
    int64_t start_u = 0, start_v = 0;
    int32_t from = 0, end = 0;
    int32_t hole_from = 0, hole_end = 0;
};

bool walk_row(const filtered_walk& walk, const prepared_image& image, int32_t row, walked_row& out)
{
    const double x = walk.box_x0 + 0.5 - walk.e;
    const double y = row + 0.5 - walk.f;
    out.start_u = std::llround((walk.ia * x + walk.ib * y + 0.5) * fixed_one);
    out.start_v = std::llround((walk.ic * x + walk.id * y + 0.5) * fixed_one);
    int64_t first = 0, last = walk.box_x1 - walk.box_x0 - 1;
    clip_steps(out.start_u, walk.step_u, walk.low_u, walk.high_u, first, last);
    clip_steps(out.start_v, walk.step_v, walk.low_v, walk.high_v, first, last);
    if (first > last) {
        return false;
    }
    out.from = walk.box_x0 + static_cast<int32_t>(first);
    out.end = walk.box_x0 + static_cast<int32_t>(last) + 1;
    out.hole_from = out.hole_end = 0;
    if (!walk.rigid) {
        return true;
    }
    // Pixel x's centre lies within `half` of the ring's centre for x in
    // [ceil(ring_x - half - 0.5), floor(ring_x + half - 0.5)].
    const double dy = row + 0.5 - walk.ring_y;
    const double outer = image.outer_radius * image.outer_radius - dy * dy;
    if (outer <= 0) {
        return false;
    }
    const double half = std::sqrt(outer);
    out.from = std::max(out.from, static_cast<int32_t>(std::floor(walk.ring_x - half - 0.5)));
    out.end = std::min(out.end, static_cast<int32_t>(std::ceil(walk.ring_x + half - 0.5)) + 1);
    const double inner = image.inner_radius * image.inner_radius - dy * dy;
    if (inner > 0) {
        const double hole = std::sqrt(inner);
        out.hole_from = static_cast<int32_t>(std::ceil(walk.ring_x - hole - 0.5)) + 1;
        out.hole_end = static_cast<int32_t>(std::floor(walk.ring_x + hole - 0.5));
    }
    return true;
}

// Calls use(row, from, end, px, py) for each span of the picture the walk
// composes, through the mask's opening when there is one; (px, py) is the
// span's first sample place.
template <typename use_span>
void for_each_filtered_span(const filtered_walk& walk, const prepared_image& image, const prepared_image* mask,
                            int32_t mask_x, int32_t mask_y, use_span use)
{
    walked_row walked;
    for (int32_t row = walk.box_y0; row < walk.box_y1; ++row) {
        if (!walk_row(walk, image, row, walked)) {
            continue;
        }
        const auto run_kernel = [&](int32_t from, int32_t end) {
            const int64_t k = from - walk.box_x0;
            use(row, from, end, static_cast<int32_t>(walked.start_u + k * walk.step_u),
                static_cast<int32_t>(walked.start_v + k * walk.step_v));
        };
        const auto run_spans = [&](int32_t span_from, int32_t span_end) {
            if (span_from >= span_end) {
                return;
            }
            if (mask == nullptr) {
                run_kernel(span_from, span_end);
            } else {
                const int32_t mask_row = row - mask_y;
                for_each_covered(mask->opening.begin(mask_row), mask->opening.end(mask_row), mask_x, span_from, span_end,
                                 run_kernel);
            }
        };
        if (walked.hole_from < walked.hole_end) {
            run_spans(walked.from, std::min(walked.end, walked.hole_from));
            run_spans(std::max(walked.from, walked.hole_end), walked.end);
        } else {
            run_spans(walked.from, walked.end);
        }
    }
}

}  // namespace

void draw_root(const target& to, const prepared_image& root)
{
    // The framed rows hold every undrawn pixel cleared already: one copy a
    // row, at the memory's speed, however the drawn runs are broken up.
    const int32_t copied = std::min(root.width, to.width);
    for (int32_t row = 0; row < root.height && row < to.height; ++row) {
        uint32_t* line = to.row(row);
        std::memcpy(line, root.row(row), sizeof(uint32_t) * static_cast<size_t>(copied));
        std::fill(line + copied, line + to.width, 0u);
    }
}

void draw_image(const target& to, const prepared_image& image, int32_t x, int32_t y)
{
    copy_translated(to, image, x, y, nullptr, 0, 0);
}

void draw_markings(const target& to, const prepared_image& mask, int32_t x, int32_t y)
{
    const int32_t row_from = std::max(to.clip_y0, y);
    const int32_t row_to = std::min(to.clip_y1, y + mask.height);
    for (int32_t row = row_from; row < row_to; ++row) {
        uint32_t* line = to.row(row);
        const uint32_t* source = mask.row(row - y) - x;
        for_each_covered(mask.marking.begin(row - y), mask.marking.end(row - y), x, to.clip_x0, to.clip_x1,
                         [&](int32_t from, int32_t end) {
                             std::memcpy(line + from, source + from, sizeof(uint32_t) * static_cast<size_t>(end - from));
                         });
    }
}

void draw_transformed(const target& to, const prepared_image& image, const affine& placement,
                      const prepared_image* mask, int32_t mask_x, int32_t mask_y)
{
    if (image.empty() || (mask != nullptr && mask->empty())) {
        return;
    }
    if (is_integer_shift(placement)) {
        copy_translated(to, image, static_cast<int32_t>(placement.e), static_cast<int32_t>(placement.f), mask, mask_x,
                        mask_y);
        return;
    }
    filtered_walk walk;
    if (!plan_walk(to, image, placement, mask, mask_x, mask_y, walk)) {
        return;
    }
    const bilinear_row_kernel kernel = active_bilinear_kernel();
    const shifted_row_kernel shifted = walk.step_u == fixed_one && walk.step_v == 0 ? active_shifted_kernel() : nullptr;
    const auto step_u = static_cast<int32_t>(walk.step_u), step_v = static_cast<int32_t>(walk.step_v);
    for_each_filtered_span(walk, image, mask, mask_x, mask_y,
                           [&](int32_t row, int32_t from, int32_t end, int32_t px, int32_t py) {
                               uint32_t* line = to.row(row) + from;
                               if (shifted != nullptr) {
                                   shifted(line, end - from, px, py, image.framed.data(), image.stride);
                               } else {
                                   kernel(line, end - from, px, py, step_u, step_v, image.framed.data(), image.stride);
                               }
                           });
}

void composed_spans(const target& to, const prepared_image& image, const affine& placement, const prepared_image* mask,
                    int32_t mask_x, int32_t mask_y, std::vector<picture_span>& spans)
{
    if (image.empty() || (mask != nullptr && mask->empty())) {
        return;
    }
    if (is_integer_shift(placement)) {
        for_each_copied_span(to, image, static_cast<int32_t>(placement.e), static_cast<int32_t>(placement.f), mask,
                             mask_x, mask_y, [&](int32_t row, int32_t from, int32_t end, const uint32_t*) {
                                 spans.push_back({row, from, end});
                             });
        return;
    }
    filtered_walk walk;
    if (!plan_walk(to, image, placement, mask, mask_x, mask_y, walk)) {
        return;
    }
    for_each_filtered_span(walk, image, mask, mask_x, mask_y,
                           [&](int32_t row, int32_t from, int32_t end, int32_t, int32_t) {
                               spans.push_back({row, from, end});
                           });
}

}  // namespace detail
}  // namespace render
