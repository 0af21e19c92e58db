/*
 * Draws gauge pictures with pixman from the same layer steps the renderer uses, so that the two
 * can be timed and compared. The painter wraps a frame's elements in a composer, which turns them
 * into steps and hands each to the step runner; the runner draws either over a bounding box or
 * clipped to the renderer's own spans. Wrapped images and clip regions are made on first use and
 * kept for later frames. Bitmaps are looked up by address, so a prepared image must keep its
 * address and its pixels for as long as a runner that has seen it is in use.
 */
#include "pixman_composition.h"

#include "text.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace panel_benchmark {
namespace {

using render::detail::layer_step;
using render::detail::prepared_image;

// 16.16 fixed point, rounded to the nearest step: 1.5 becomes 98304.
pixman_fixed_t fixed(double value)
{
    return static_cast<pixman_fixed_t>(std::llround(value * 65536.0));
}

// Half-open: x1 and y1 lie just past the last pixel, so a width is a plain difference. Crossed
// bounds, which intersect returns for boxes that do not meet, count as empty.
struct box {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Where a part of the bitmap lands under the placement, a pixel wider all
// round for the filter: the footprint a caller hands pixman.
box transformed_extent(const render::detail::affine& m, int32_t left_edge, int32_t top_edge, int32_t width, int32_t height)
{
    // An affine map takes the rectangle's corners to the corners of its image, so four points are
    // enough to bound it. The infinite starts let the first corner set all four bounds.
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (double u : {static_cast<double>(left_edge), static_cast<double>(left_edge + width)}) {
        for (double v : {static_cast<double>(top_edge), static_cast<double>(top_edge + height)}) {
            const double x = m.a * u + m.b * v + m.e, y = m.c * u + m.d * v + m.f;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // Far off the picture: nothing, before the bounds become integers.
    if (!(right > -1e6 && left < 1e6 && bottom > -1e6 && top < 1e6)) {
        // A NaN in the placement also ends here: it never replaces the infinite starts, and the
        // negated test then fails to find a usable range.
        return {0, 0, 0, 0};
    }
    // Edges at 10.2 and 20.7 give columns 9 up to, but not including, 22.
    return {static_cast<int32_t>(std::floor(left)) - 1, static_cast<int32_t>(std::floor(top)) - 1,
            static_cast<int32_t>(std::ceil(right)) + 1, static_cast<int32_t>(std::ceil(bottom)) + 1};
}

box intersect(box a, box b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Picture to image, shifted so that image point (view_x, view_y) is the
// origin of the image pixman is handed.
pixman_transform_t inverse_transform(const render::detail::affine& m, int32_t view_x, int32_t view_y)
{
    // pixman's transform leads from destination to source, so the placement is inverted; the
    // determinant must not be zero. With a scale of 2 and e = 10, picture x = 30 comes from 0.5 *
    // 30 - 5 = 10 in the image. The view offset is subtracted last because it is measured in image
    // pixels.
    const double determinant = m.a * m.d - m.b * m.c;
    const double ia = m.d / determinant, ib = -m.b / determinant, ic = -m.c / determinant, id = m.a / determinant;
    return {{{fixed(ia), fixed(ib), fixed(-(ia * m.e + ib * m.f) - view_x)},
             {fixed(ic), fixed(id), fixed(-(ic * m.e + id * m.f) - view_y)},
             {0, 0, pixman_fixed_1}}};
}

}  // namespace

// The pixman images of one prepared bitmap.
struct pixman_step_runner::image_views {
    pixman_image* whole = nullptr;    // every pixel of the bitmap
    pixman_image* trimmed = nullptr;  // the bounds of its drawn pixels; null when nothing is drawn
    // In the bitmap's coordinates, whereas trimmed starts at its own (0, 0); whoever draws trimmed
    // has to add x0 and y0 back.
    box drawn{0, 0, 0, 0};
    bool opaque = false;              // every pixel within those bounds is drawn
    pixman_image* opening = nullptr;  // a8: where a window or mask lets its image through
    pixman_image* marking = nullptr;  // its own markings, premultiplied, cut to their bounds
    box marked{0, 0, 0, 0};
    // Storage behind opening and marking. pixman uses these buffers in place, so neither vector
    // may be resized once the images are made.
    std::vector<uint8_t> opening_bits;
    std::vector<uint32_t> marking_bits;

    // The body runs before the members are destroyed, so the images go while their buffers still
    // exist.
    ~image_views()
    {
        for (pixman_image* made : {whole, trimmed, opening, marking}) {
            if (made != nullptr) {
                pixman_image_unref(made);
            }
        }
    }
};

// A pixman region may own heap memory behind a plain struct, so init and fini are tied to the
// object's lifetime, and copying is barred because two copies would free the same rectangles.
struct pixman_step_runner::held_region {
    pixman_region32_t region;
    box extent{0, 0, 0, 0};
    held_region() { pixman_region32_init(&region); }
    ~held_region() { pixman_region32_fini(&region); }
    held_region(const held_region&) = delete;
    held_region& operator=(const held_region&) = delete;
};

pixman_step_runner::pixman_step_runner(pixman_arrangement arrangement) : arrangement_(arrangement) {}

// Only the target wrappers need releasing by hand; the views and regions sit in unique_ptrs, whose
// deleters need the complete types defined above.
pixman_step_runner::~pixman_step_runner()
{
    for (auto& [picture, made] : targets_) {
        pixman_image_unref(made.image);
    }
}

pixman_image* pixman_step_runner::target(render::picture& picture)
{
    target_image& held = targets_[&picture];
    // The address alone does not identify a target: a resize can move the pixels of the same
    // picture, and the old wrapper would then point at freed memory. Buffer and size are therefore
    // compared as well.
    if (held.image == nullptr || held.pixels != picture.pixels.data() || held.width != picture.width ||
        held.height != picture.height) {
        if (held.image != nullptr) {
            pixman_image_unref(held.image);
        }
        held.pixels = picture.pixels.data();
        held.width = picture.width;
        held.height = picture.height;
        held.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height, picture.pixels.data(),
                                              picture.width * 4);
    }
    return held.image;
}

pixman_step_runner::image_views& pixman_step_runner::views(const prepared_image& image)
{
    std::unique_ptr<image_views>& held = views_[&image];
    if (held != nullptr) {
        return *held;
    }
    held = std::make_unique<image_views>();
    image_views& view = *held;
    // pixman takes a non-const pointer even for sources. These images are used only as sources
    // here, so the bitmap is not written.
    auto* first = const_cast<uint32_t*>(image.row(0));
    view.whole = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height, first, image.stride * 4);
    if (!image.empty()) {
        view.drawn = {image.x0, image.y0, image.x1, image.y1};
        // No pixels are copied: the view starts at the first drawn row and column and keeps the
        // stride of the full bitmap.
        view.trimmed = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.x1 - image.x0, image.y1 - image.y0,
                                                const_cast<uint32_t*>(image.row(image.y0) + image.x0), image.stride * 4);
        long drawn_pixels = 0;
        for (int32_t y = image.y0; y < image.y1; ++y) {
            for (auto run = image.drawn.begin(y); run != image.drawn.end(y); ++run) {
                drawn_pixels += run->end - run->begin;
            }
        }
        // A 10 by 4 box with 40 drawn pixels is opaque and can be copied without blending; with 39
        // it has a hole that must let the layer below through.
        view.opaque = drawn_pixels == static_cast<long>(image.x1 - image.x0) * (image.y1 - image.y0);
    }
    // pixman wants row strides in multiples of four bytes: a width of 110 gives 112.
    const int32_t mask_stride = (image.width + 3) & ~3;
    view.opening_bits.assign(static_cast<size_t>(mask_stride) * image.height, 0);
    view.marking_bits.assign(static_cast<size_t>(image.width) * image.height, 0);
    // Starts inside out so that the first run sets every bound; with no runs it stays empty and
    // marking remains null.
    box marked{image.width, image.height, 0, 0};
    for (int32_t y = 0; y < image.height; ++y) {
        for (auto run = image.opening.begin(y); run != image.opening.end(y); ++run) {
            std::fill_n(view.opening_bits.begin() + static_cast<ptrdiff_t>(y) * mask_stride + run->begin,
                        run->end - run->begin, uint8_t{0xff});
        }
        for (auto run = image.marking.begin(y); run != image.marking.end(y); ++run) {
            // Only marking runs are copied. The rest of the buffer stays zero, which is
            // transparent, so blending it changes nothing.
            std::copy(image.row(y) + run->begin, image.row(y) + run->end,
                      view.marking_bits.begin() + static_cast<ptrdiff_t>(y) * image.width + run->begin);
            marked = {std::min(marked.x0, run->begin), std::min(marked.y0, y), std::max(marked.x1, run->end),
                      std::max(marked.y1, y + 1)};
        }
    }
    // The bits pointer is typed uint32_t for every pixman format, though an a8 row is read as
    // bytes.
    view.opening = pixman_image_create_bits(PIXMAN_a8, image.width, image.height,
                                            reinterpret_cast<uint32_t*>(view.opening_bits.data()), mask_stride);
    if (!marked.empty()) {
        view.marked = marked;
        view.marking = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, marked.x1 - marked.x0, marked.y1 - marked.y0,
            view.marking_bits.data() + static_cast<ptrdiff_t>(marked.y0) * image.width + marked.x0, image.width * 4);
    }
    return view;
}

void pixman_step_runner::run(render::picture& picture, const layer_step& step, bool root)
{
    pixman_image* to = target(picture);
    // Text goes through the renderer's own drawing in both arrangements, so it adds the same work
    // to either side of a comparison.
    if (step.what == layer_step::action::text) {
        render::detail::draw_text(render::detail::target::whole(picture), *step.string, *step.text);
        return;
    }
    // The root bitmap replaces every pixel, so it needs neither blending nor a clip. It must be as
    // large as the picture, which paint ensures by sizing the picture from it.
    if (root) {
        pixman_image_composite32(PIXMAN_OP_SRC, views(*step.image).whole, nullptr, to, 0, 0, 0, 0, 0, 0, picture.width,
                                 picture.height);
        return;
    }
    if (arrangement_ == pixman_arrangement::footprints) {
        run_on_footprint(picture, to, step);
    } else {
        run_on_spans(picture, to, step);
    }
}

void pixman_step_runner::run_on_footprint(render::picture& picture, pixman_image* to, const layer_step& step)
{
    const box picture_box{0, 0, picture.width, picture.height};
    switch (step.what) {
    case layer_step::action::copy: {
        const image_views& view = views(*step.image);
        if (view.trimmed != nullptr) {
            // With holes in the box OVER is needed, and it relies on undrawn pixels being
            // transparent. Parts beyond the picture's edge are cut off by pixman itself.
            pixman_image_composite32(view.opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, view.trimmed, nullptr, to, 0, 0, 0, 0,
                                     step.x + view.drawn.x0, step.y + view.drawn.y0, view.drawn.x1 - view.drawn.x0,
                                     view.drawn.y1 - view.drawn.y0);
        }
        break;
    }
    case layer_step::action::transform: {
        const image_views& view = views(*step.image);
        if (view.trimmed == nullptr) {
            break;
        }
        const render::detail::affine& m = step.placement;
        // Turns away a placement that flattens the bitmap, before inverse_transform divides by the
        // determinant; the negated form catches NaN too.
        if (!(std::fabs(m.a * m.d - m.b * m.c) >= 1e-9)) {
            break;
        }
        box extent = intersect(transformed_extent(m, view.drawn.x0, view.drawn.y0, view.drawn.x1 - view.drawn.x0,
                                                  view.drawn.y1 - view.drawn.y0),
                               picture_box);
        pixman_image* mask = nullptr;
        if (step.mask != nullptr) {
            const image_views& window = views(*step.mask);
            // The window's bounds are moved into picture coordinates first. Nothing outside them
            // can show, so the composited area shrinks to the overlap.
            extent = intersect(extent, {step.mask_x + window.drawn.x0, step.mask_y + window.drawn.y0,
                                        step.mask_x + window.drawn.x1, step.mask_y + window.drawn.y1});
            mask = window.opening;
        }
        if (extent.empty()) {
            break;
        }
        const pixman_transform_t transform = inverse_transform(m, view.drawn.x0, view.drawn.y0);
        pixman_image_set_transform(view.trimmed, &transform);
        pixman_image_set_filter(view.trimmed, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // The source position is given in picture coordinates, because the transform leads from
        // there to the image. The mask has no transform, so its offset is taken off by hand: with
        // extent.x0 = 50 and mask_x = 40 it is read from column 10.
        pixman_image_composite32(PIXMAN_OP_OVER, view.trimmed, mask, to, extent.x0, extent.y0, extent.x0 - step.mask_x,
                                 extent.y0 - step.mask_y, extent.x0, extent.y0, extent.x1 - extent.x0,
                                 extent.y1 - extent.y0);
        // The view is cached and shared with copy steps, which expect it untransformed.
        pixman_image_set_transform(view.trimmed, nullptr);
        pixman_image_set_filter(view.trimmed, PIXMAN_FILTER_NEAREST, nullptr, 0);
        break;
    }
    case layer_step::action::markings: {
        const image_views& window = views(*step.mask);
        if (window.marking != nullptr) {
            pixman_image_composite32(PIXMAN_OP_OVER, window.marking, nullptr, to, 0, 0, 0, 0,
                                     step.mask_x + window.marked.x0, step.mask_y + window.marked.y0,
                                     window.marked.x1 - window.marked.x0, window.marked.y1 - window.marked.y0);
        }
        break;
    }
    // Never reached with work to do: run draws text before choosing an arrangement.
    case layer_step::action::text:
        break;
    }
}

const pixman_step_runner::held_region& pixman_step_runner::region(const render::picture& picture, const layer_step& step)
{
    const render::detail::affine& m = step.placement;
    // The key holds every input the spans depend on, the picture's size included. Matrix entries
    // must match exactly, so a repeated flight finds its regions again while each new angle adds
    // an entry.
    const step_key key{static_cast<int>(step.what), step.image, step.mask, step.x, step.y, step.mask_x, step.mask_y,
                       m.a, m.b, m.c, m.d, m.e, m.f, picture.width, picture.height};
    std::unique_ptr<held_region>& held = regions_[key];
    if (held != nullptr) {
        return *held;
    }
    held = std::make_unique<held_region>();
    // The pixel pointer is null because only the spans are wanted here; nothing is drawn.
    const render::detail::target whole{nullptr, picture.width, picture.height, 0, 0, picture.width, picture.height};
    std::vector<render::detail::picture_span> spans;
    switch (step.what) {
    case layer_step::action::copy: {
        // A copy is treated as a placement that only shifts, so both kinds of step get their spans
        // from the same function.
        render::detail::affine shift;
        shift.e = step.x;
        shift.f = step.y;
        render::detail::composed_spans(whole, *step.image, shift, nullptr, 0, 0, spans);
        break;
    }
    case layer_step::action::transform:
        render::detail::composed_spans(whole, *step.image, m, step.mask, step.mask_x, step.mask_y, spans);
        break;
    case layer_step::action::markings: {
        const prepared_image& mask = *step.mask;
        // Rows above the picture are skipped: with mask_y = -5 the loop starts at mask row 5,
        // which lands on picture row 0.
        for (int32_t y = std::max(0, -step.mask_y); y < mask.height && y + step.mask_y < picture.height; ++y) {
            for (auto run = mask.marking.begin(y); run != mask.marking.end(y); ++run) {
                // Cuts the run to the picture: a run from 3 to 10 with mask_x = -5 becomes 0 to 5.
                const int32_t from = std::max(0, run->begin + step.mask_x);
                const int32_t end = std::min(picture.width, run->end + step.mask_x);
                if (from < end) {
                    spans.push_back({y + step.mask_y, from, end});
                }
            }
        }
        break;
    }
    case layer_step::action::text:
        break;
    }
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(spans.size());
    for (const auto& span : spans) {
        // Each span becomes a box one row high: row 7 from 3 to 9 gives (3, 7) to (9, 8).
        boxes.push_back({span.from, span.row, span.end, span.row + 1});
    }
    // The constructor has already initialized the region, and init_rects sets it up anew without
    // releasing what it held, so it is finished first. No boxes give an empty region, which
    // run_on_spans skips.
    pixman_region32_fini(&held->region);
    pixman_region32_init_rects(&held->region, boxes.data(), static_cast<int>(boxes.size()));
    const pixman_box32_t* extent = pixman_region32_extents(&held->region);
    held->extent = {extent->x1, extent->y1, extent->x2, extent->y2};
    return *held;
}

void pixman_step_runner::run_on_spans(render::picture& picture, pixman_image* to, const layer_step& step)
{
    const held_region& clip = region(picture, step);
    if (clip.extent.empty()) {
        return;
    }
    const box& e = clip.extent;
    // The clip sits on the target, so one composite over the whole extent writes only the pixels
    // within the spans.
    pixman_image_set_clip_region32(to, const_cast<pixman_region32_t*>(&clip.region));
    switch (step.what) {
    case layer_step::action::copy:
        // SRC is enough even for a bitmap with holes, since the clip leaves out its undrawn
        // pixels. An extent starting at 50 for a bitmap placed at 40 is read from column 10.
        pixman_image_composite32(PIXMAN_OP_SRC, views(*step.image).whole, nullptr, to, e.x0 - step.x, e.y0 - step.y, 0, 0,
                                 e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0);
        break;
    case layer_step::action::transform: {
        pixman_image* image = views(*step.image).whole;
        const pixman_transform_t transform = inverse_transform(step.placement, 0, 0);
        pixman_image_set_transform(image, &transform);
        pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // No mask is passed: the window's opening already shaped the spans when the region was
        // made.
        pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, to, e.x0, e.y0, 0, 0, e.x0, e.y0, e.x1 - e.x0,
                                 e.y1 - e.y0);
        // The whole view also serves the root pass and plain copies, which need it without a
        // transform.
        pixman_image_set_transform(image, nullptr);
        pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        break;
    }
    case layer_step::action::markings: {
        const image_views& window = views(*step.mask);
        // The marking image begins at the marked bounds, so their origin is taken off as well as
        // the mask's offset. It cannot be null here, because a non-empty extent means the mask has
        // marking runs.
        pixman_image_composite32(PIXMAN_OP_SRC, window.marking, nullptr, to, e.x0 - step.mask_x - window.marked.x0,
                                 e.y0 - step.mask_y - window.marked.y0, 0, 0, e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0);
        break;
    }
    case layer_step::action::text:
        break;
    }
    // The target wrapper outlives this step; a clip left on it would cut the next one, the root
    // pass included.
    pixman_image_set_clip_region32(to, nullptr);
}

namespace {

// The chain of one frame composed by pixman, for the renderer's keeping.
class pixman_composer : public render::detail::layer_composer {
public:
    pixman_composer(const std::vector<standin::element_state>& elements, const render::bitmap_set& bitmaps,
                    pixman_step_runner& runner)
        : chain_(elements, bitmaps), runner_(runner)
    {
    }

    void paint(render::picture& image, size_t count) override
    {
        const prepared_image& root = chain_.root();
        image.width = root.width;
        image.height = root.height;
        image.pixels.resize(static_cast<size_t>(root.width) * static_cast<size_t>(root.height));
        steps_.clear();
        chain_.append(0, count, steps_);
        // When the chain opens with the root bitmap at the origin, that copy covers the whole
        // picture and clearing can be skipped. Otherwise the last frame's pixels would show
        // wherever no step draws.
        const bool root_first = !steps_.empty() && steps_.front().what == layer_step::action::copy &&
                                steps_.front().image == &root && steps_.front().x == 0 && steps_.front().y == 0;
        if (!root_first) {
            std::fill(image.pixels.begin(), image.pixels.end(), 0u);
        }
        for (size_t i = 0; i < steps_.size(); ++i) {
            runner_.run(image, steps_[i], i == 0 && root_first);
        }
    }

    // Adds the layers from `from` up to `to` on top of what the picture already holds, without
    // clearing or resizing it. If drawn is given, it receives the bounds of each step that has
    // some width within the picture.
    void draw(render::picture& image, size_t from, size_t to, std::vector<render::detail::pixel_box>* drawn) override
    {
        steps_.clear();
        chain_.append(from, to, steps_);
        for (const layer_step& step : steps_) {
            if (drawn != nullptr) {
                const render::detail::pixel_box bounds = render::detail::step_bounds(step, image.width, image.height);
                if (bounds.x0 < bounds.x1) {
                    drawn->push_back(bounds);
                }
            }
            runner_.run(image, step);
        }
    }

private:
    render::detail::chain_steps chain_;
    // Held by reference because a composer lasts one frame, while the runner's cached images and
    // regions must carry over to the next.
    pixman_step_runner& runner_;
    std::vector<layer_step> steps_;
};

}  // namespace

const render::picture& pixman_painter::draw(const std::vector<standin::element_state>& elements,
                                            const render::bitmap_set& bitmaps)
{
    pixman_composer composer(elements, bitmaps, runner_);
    render::picture& frame = kept_.frame();
    composer.paint(frame, elements.size());
    // This frame was composed without going through the keeping, so kept_ must not take it for one
    // of its own in a later draw_changed. The returned picture belongs to kept_ and is overwritten
    // by the next draw.
    kept_.forget_frame();
    return frame;
}

const render::picture& pixman_painter::draw_changed(const std::vector<standin::element_state>& elements,
                                                    const render::bitmap_set& bitmaps)
{
    pixman_composer composer(elements, bitmaps, runner_);
    // The keeping chooses which layers to redo and reaches pixman through the composer's paint and
    // draw.
    return kept_.draw_changed(elements, bitmaps, composer);
}

}  // namespace panel_benchmark

namespace panel_benchmark {

void add_difference(const render::picture& a, const render::picture& b, picture_difference& total)
{
    if (a.width != b.width || a.height != b.height) {
        // Pictures of different size have no matching pixels, so the largest possible difference
        // is recorded and the counts are left alone.
        total.largest = 255;
        return;
    }
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Takes the worst of the four channels, alpha included; the casts to int keep a
            // negative difference from wrapping. 0xff102030 against 0xff122033 differs by 2 in red
            // and 3 in blue, so worst is 3 and the pixel counts as beyond two.
            worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) -
                                             static_cast<int>((b.pixels[i] >> shift) & 0xff)));
        }
        total.largest = std::max(total.largest, worst);
        total.beyond_two += worst > 2;
        ++total.pixels;
    }
}

}  // namespace panel_benchmark
