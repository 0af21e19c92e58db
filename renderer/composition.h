#pragma once

// The composition under the renderer: bitmaps made ready (colour key to
// alpha, premultiplied, framed by one transparent pixel so that filtering
// never reads outside), runs of drawn pixels per row, and the operations
// that put an image on a picture: a plain copy of its drawn runs, or a
// filtered affine transform clipped to the image's footprint and to a mask.

#include "gauge_renderer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace render {
namespace detail {

struct pixel_run {
    int32_t begin;  // first pixel
    int32_t end;    // one past the last
};

// Runs of pixels per row, left to right.
class row_runs {
public:
    void start(int32_t rows) { first_.assign(1, 0); first_.reserve(static_cast<size_t>(rows) + 1); }
    void add(int32_t begin, int32_t end) { runs_.push_back({begin, end}); }
    void end_row() { first_.push_back(static_cast<uint32_t>(runs_.size())); }
    const pixel_run* begin(int32_t row) const { return runs_.data() + first_[static_cast<size_t>(row)]; }
    const pixel_run* end(int32_t row) const { return runs_.data() + first_[static_cast<size_t>(row) + 1]; }

private:
    std::vector<pixel_run> runs_;
    std::vector<uint32_t> first_{0};
};

// Pixels of a window or mask that count as its opening: near-black, every
// channel at most this (the (1, 1, 1) the windows are painted with, and the
// darkest colour a 5-5-5 bitmap can hold).
constexpr uint32_t opening_channel_limit = 8;

struct prepared_image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;           // width + 2
    std::vector<uint32_t> framed; // (width + 2) x (height + 2), premultiplied, transparent frame
    row_runs drawn;               // every pixel that is not pure black
    row_runs opening;             // drawn near-black pixels: where a window or mask lets its image through
    row_runs marking;             // drawn pixels of other colours: what a window paints over its image
    // Bounds of the drawn pixels, [x0, x1) x [y0, y1); empty when x0 == x1.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The ring about the middle of those bounds (centre_u, centre_v) outside
    // of which, and inside of which, a filtered sample is always clear: a
    // turned dial card or disc is composed only over its ring.
    double centre_u = 0, centre_v = 0, inner_radius = 0, outer_radius = 0;
    bool ring_clips = false;  // whether the ring leaves out enough to be worth its test per row

    const uint32_t* row(int32_t y) const { return framed.data() + static_cast<size_t>(y + 1) * stride + 1; }
    bool empty() const { return x0 >= x1; }
};

prepared_image prepare(const bitmap& image);

// Where a picture is drawn, clipped to a box of it.
struct target {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t clip_x0, clip_y0, clip_x1, clip_y1;

    static target whole(picture& image)
    {
        return {image.pixels.data(), image.width, image.height, 0, 0, image.width, image.height};
    }
    uint32_t* row(int32_t y) const { return pixels + static_cast<size_t>(y) * width; }
};

// The filtered walks step through an image in 16.16 fixed point: this is one
// pixel.
inline constexpr int64_t fixed_one = 65536;

// Maps image coordinates (u, v) to picture coordinates: x = a u + b v + e,
// y = c u + d v + f. Coordinates are continuous: pixel i covers [i, i + 1).
struct affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The picture made the root image: its drawn pixels copied, every other
// pixel cleared, in one pass. The root is the picture's size.
void draw_root(const target& to, const prepared_image& root);

// The image's drawn pixels copied with its top-left corner at (x, y).
void draw_image(const target& to, const prepared_image& image, int32_t x, int32_t y);

// The image under `placement`, filtered bilinearly, composited over the
// picture; where `mask` is given, only through its opening placed at
// (mask_x, mask_y). A placement that is an integer translation is a copy.
void draw_transformed(const target& to, const prepared_image& image, const affine& placement,
                      const prepared_image* mask = nullptr, int32_t mask_x = 0, int32_t mask_y = 0);

// One span of a picture row, [from, end).
struct picture_span {
    int32_t row;
    int32_t from;
    int32_t end;
};

// The spans draw_transformed composes for the same arguments, appended in
// the order it composes them: for a benchmark that hands another
// composition exactly the same pixels.
void composed_spans(const target& to, const prepared_image& image, const affine& placement, const prepared_image* mask,
                    int32_t mask_x, int32_t mask_y, std::vector<picture_span>& spans);

// The marking pixels of a window or mask, copied over what lies below.
void draw_markings(const target& to, const prepared_image& mask, int32_t x, int32_t y);

// The row kernel: `count` picture pixels from `to`, each sampled from the
// framed image at 16.16 fixed-point framed coordinates (px, py), stepping
// (dpx, dpy) per pixel, with 7-bit bilinear weights, composited over.
using bilinear_row_kernel = void (*)(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                                     const uint32_t* framed, int32_t stride);

// The same for a plain shift by a fraction of a pixel (dpx one pixel, dpy
// none): every pixel of the row has the same weights.
using shifted_row_kernel = void (*)(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed,
                                    int32_t stride);

enum class kernel_kind { scalar, sse2, avx2 };

void bilinear_over_row_scalar(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                              const uint32_t* framed, int32_t stride);
void shifted_over_row_scalar(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed, int32_t stride);
#if defined(__i386__) || defined(__x86_64__)
void shifted_over_row_sse2(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed, int32_t stride);
void shifted_over_row_avx2(uint32_t* to, int32_t count, int32_t px, int32_t py, const uint32_t* framed, int32_t stride);
void bilinear_over_row_sse2(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                            const uint32_t* framed, int32_t stride);
void bilinear_over_row_avx2(uint32_t* to, int32_t count, int32_t px, int32_t py, int32_t dpx, int32_t dpy,
                            const uint32_t* framed, int32_t stride);
#endif

// Whether this processor runs a kernel; the fastest one is chosen at start.
bool kernel_available(kernel_kind kind);
kernel_kind active_kernel();
// The chosen kind's kernels, as draw_transformed composes with them.
bilinear_row_kernel active_bilinear_kernel();
shifted_row_kernel active_shifted_kernel();
// For tests and benchmarks: composes with the given kernel from here on.
void use_kernel(kernel_kind kind);

// A premultiplied colour `source` composited over `under`.
inline uint32_t over(uint32_t source, uint32_t under)
{
    const uint32_t keep = 255 - (source >> 24);
    if (keep == 0) {
        return source;
    }
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t scaled = ((under >> shift) & 0xff) * keep + 128;
        scaled = (scaled + (scaled >> 8)) >> 8;
        result |= (((source >> shift) & 0xff) + scaled) << shift;
    }
    return result;
}

}  // namespace detail

// The prepared bitmaps of a set, by id, made on first use.
struct prepared_bitmaps {
    const detail::prepared_image* find(const bitmap_set& set, int32_t id);

private:
    struct entry {
        const bitmap* source;
        const uint32_t* source_pixels;
        std::unique_ptr<detail::prepared_image> image;
    };
    std::map<int32_t, entry> entries_;
};

}  // namespace render
