#include "pixman_composition.h"

#include "text.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace panel_benchmark {
namespace {

using render::detail::layer_step;
using render::detail::prepared_image;

pixman_fixed_t fixed(double value)
{
    return static_cast<pixman_fixed_t>(std::llround(value * 65536.0));
}

struct box {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Where the whole bitmap lands under the placement: the extent a caller
// hands pixman for a transformed image.
box transformed_extent(const render::detail::affine& m, int32_t left_edge, int32_t top_edge, int32_t width, int32_t height)
{
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (double u : {static_cast<double>(left_edge), static_cast<double>(left_edge + width)}) {
        for (double v : {static_cast<double>(top_edge), static_cast<double>(top_edge + height)}) {
            const double x = m.a * u + m.b * v + m.e, y = m.c * u + m.d * v + m.f;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return {static_cast<int32_t>(std::floor(left)) - 1, static_cast<int32_t>(std::floor(top)) - 1,
            static_cast<int32_t>(std::ceil(right)) + 1, static_cast<int32_t>(std::ceil(bottom)) + 1};
}

box intersect(box a, box b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

pixman_step_runner::pixman_step_runner(render::picture& target, bool trimmed) : picture_(target), trimmed_(trimmed)
{
    target_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, target.width, target.height, target.pixels.data(), target.width * 4);
}

pixman_step_runner::~pixman_step_runner()
{
    for (auto& [image, view] : views_) {
        for (pixman_image* made : {view.colour, view.opening, view.marking}) {
            if (made != nullptr) {
                pixman_image_unref(made);
            }
        }
    }
    pixman_image_unref(target_);
}

pixman_step_runner::image_views& pixman_step_runner::views(const prepared_image& image)
{
    auto found = views_.find(&image);
    if (found != views_.end()) {
        return found->second;
    }
    image_views& view = views_[&image];
    view.width = image.width;
    view.height = image.height;
    if (trimmed_) {
        view.x = image.x0;
        view.y = image.y0;
        view.width = image.x1 - image.x0;
        view.height = image.y1 - image.y0;
    }
    if (view.width > 0 && view.height > 0) {
        view.colour = pixman_image_create_bits(PIXMAN_a8r8g8b8, view.width, view.height,
                                               const_cast<uint32_t*>(image.row(view.y) + view.x), image.stride * 4);
        pixman_image_set_repeat(view.colour, PIXMAN_REPEAT_NONE);
    }
    const int32_t mask_stride = (image.width + 3) & ~3;
    view.opening_bits.assign(static_cast<size_t>(mask_stride) * image.height, 0);
    view.marking_bits.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int32_t y = 0; y < image.height; ++y) {
        for (auto run = image.opening.begin(y); run != image.opening.end(y); ++run) {
            std::fill_n(view.opening_bits.begin() + static_cast<ptrdiff_t>(y) * mask_stride + run->begin,
                        run->end - run->begin, uint8_t{0xff});
        }
        for (auto run = image.marking.begin(y); run != image.marking.end(y); ++run) {
            std::copy(image.row(y) + run->begin, image.row(y) + run->end,
                      view.marking_bits.begin() + static_cast<ptrdiff_t>(y) * image.width + run->begin);
        }
    }
    view.opening = pixman_image_create_bits(PIXMAN_a8, image.width, image.height,
                                            reinterpret_cast<uint32_t*>(view.opening_bits.data()), mask_stride);
    view.marking = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height, view.marking_bits.data(),
                                            image.width * 4);
    return view;
}

const render::picture& pixman_painter::draw(const std::vector<standin::element_state>& elements,
                                            const render::bitmap_set& bitmaps)
{
    const render::detail::chain_steps chain(elements, bitmaps);
    const prepared_image& root = chain.root();
    if (runner_ == nullptr || frame_.width != root.width || frame_.height != root.height) {
        runner_.reset();
        frame_.width = root.width;
        frame_.height = root.height;
        frame_.pixels.assign(static_cast<size_t>(root.width) * root.height, 0);
        runner_ = std::make_unique<pixman_step_runner>(frame_, trimmed_);
    }
    steps_.clear();
    chain.append(0, elements.size(), steps_);
    const bool root_covers = !steps_.empty() && steps_.front().what == layer_step::action::copy &&
                             steps_.front().image == &root && steps_.front().x == 0 && steps_.front().y == 0;
    if (!root_covers) {
        std::fill(frame_.pixels.begin(), frame_.pixels.end(), 0u);
    }
    for (size_t i = 0; i < steps_.size(); ++i) {
        runner_->run(steps_[i], i == 0 && root_covers);
    }
    return frame_;
}

void pixman_step_runner::run(const layer_step& step, bool replace)
{
    const box picture_box{0, 0, picture_.width, picture_.height};
    switch (step.what) {
    case layer_step::action::copy: {
        image_views& view = views(*step.image);
        if (view.colour == nullptr) {
            break;
        }
        if (replace && trimmed_) {
            std::fill(picture_.pixels.begin(), picture_.pixels.end(), 0u);
            replace = false;
        }
        pixman_image_composite32(replace ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, view.colour, nullptr, target_, 0, 0, 0, 0,
                                 step.x + view.x, step.y + view.y, view.width, view.height);
        break;
    }
    case layer_step::action::transform: {
        image_views& view = views(*step.image);
        if (view.colour == nullptr) {
            break;
        }
        const render::detail::affine& m = step.placement;
        const double determinant = m.a * m.d - m.b * m.c;
        const double ia = m.d / determinant, ib = -m.b / determinant, ic = -m.c / determinant, id = m.a / determinant;
        pixman_transform_t transform = {{{fixed(ia), fixed(ib), fixed(-(ia * m.e + ib * m.f) - view.x)},
                                         {fixed(ic), fixed(id), fixed(-(ic * m.e + id * m.f) - view.y)},
                                         {0, 0, pixman_fixed_1}}};
        box extent = intersect(transformed_extent(m, view.x, view.y, view.width, view.height), picture_box);
        pixman_image* mask = nullptr;
        if (step.mask != nullptr) {
            extent = intersect(extent, {step.mask_x, step.mask_y, step.mask_x + step.mask->width, step.mask_y + step.mask->height});
            mask = views(*step.mask).opening;
        }
        if (extent.empty()) {
            break;
        }
        pixman_image_set_transform(view.colour, &transform);
        pixman_image_set_filter(view.colour, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_OVER, view.colour, mask, target_, extent.x0, extent.y0,
                                 extent.x0 - step.mask_x, extent.y0 - step.mask_y, extent.x0, extent.y0,
                                 extent.x1 - extent.x0, extent.y1 - extent.y0);
        pixman_image_set_transform(view.colour, nullptr);
        pixman_image_set_filter(view.colour, PIXMAN_FILTER_NEAREST, nullptr, 0);
        break;
    }
    case layer_step::action::markings:
        pixman_image_composite32(PIXMAN_OP_OVER, views(*step.mask).marking, nullptr, target_, 0, 0, 0, 0, step.mask_x,
                                 step.mask_y, step.mask->width, step.mask->height);
        break;
    case layer_step::action::text:
        render::detail::draw_text(render::detail::target::whole(picture_), *step.string, *step.text);
        break;
    }
}

}  // namespace panel_benchmark
