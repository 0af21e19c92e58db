/*
 * Turns a gauge's element states into a flat list of drawing steps, and either carries the steps
 * out or bounds the pixels they may change. For each element that is not hidden, the chain looks
 * up its bitmaps, asks the geometry functions where they go for the current values, and appends
 * the steps in chain order. Drawing then walks the list from front to back, so later elements
 * cover earlier ones. Steps hold pointers to images, records and texts, so the element states and
 * prepared bitmaps must stay alive and in place until the list has been used.
 */
#include "element_layers.h"

#include "gauge_geometry.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <numbers>

namespace render::detail {
namespace {

using standin::element_state;

// A value the state does not hold counts as 0, so a sprite with only two values is drawn with a
// rotation value of 0.
double value_at(const element_state& state, size_t index)
{
    return index < state.values.size() ? state.values[index] : 0.0;
}

// The image point (u, v) laid on the picture point (x, y) and turned
// clockwise about it; quarter turns are exact, so that they stay unblurred
// where they can.
affine turned(double degrees, double u, double v, double x, double y)
{
    double turn = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so -90 becomes 270 here and 450 has already become 90; both then meet
    // the exact cases below.
    if (turn < 0) {
        turn += 360.0;
    }
    double c = 1, s = 0;
    if (turn == 90) {
        c = 0, s = 1;
    } else if (turn == 180) {
        c = -1, s = 0;
    } else if (turn == 270) {
        c = 0, s = -1;
    } else if (turn != 0) {
        // Only other angles come this way: in doubles the cosine of a quarter turn is about 6e-17
        // instead of 0, which would tilt the image slightly.
        c = std::cos(turn * std::numbers::pi / 180.0);
        s = std::sin(turn * std::numbers::pi / 180.0);
    }
    affine m;
    m.a = c;
    m.b = -s;
    m.c = s;
    m.d = c;
    // The shift makes (u, v) land on (x, y). With 90 degrees, (2.5, 1.5) and (10.5, 10.5), e is 12
    // and f is 8; the point one pixel to the right, (3.5, 1.5), then lands on (10.5, 11.5), one
    // pixel lower.
    m.e = x - (c * u - s * v);
    m.f = y - (s * u + c * v);
    return m;
}

// The placement with the image first scaled by (sx, sy) about its point
// (u, v); a scale that is not a positive number leaves its axis unscaled.
affine scaled_about(const affine& m, double u, double v, double sx, double sy)
{
    // Infinity passes the test for positive but would ruin the shifts, hence the finite test as
    // well.
    sx = std::isfinite(sx) && sx > 0 ? sx : 1.0;
    sy = std::isfinite(sy) && sy > 0 ? sy : 1.0;
    // Returning early keeps the shifts exactly as they were, without rounding from the subtraction
    // below.
    if (sx == 1.0 && sy == 1.0) {
        return m;
    }
    affine scaled = m;
    // Each scale multiplies one column of the matrix, so it acts along the image's own axis before
    // the turn, not along the screen's.
    scaled.a = m.a * sx;
    scaled.c = m.c * sx;
    scaled.b = m.b * sy;
    scaled.d = m.d * sy;
    // (u, v) stays where it was placed.
    scaled.e = m.a * u + m.b * v + m.e - (scaled.a * u + scaled.b * v);
    scaled.f = m.c * u + m.d * v + m.f - (scaled.c * u + scaled.d * v);
    return scaled;
}

layer_step copy_step(const prepared_image& image, PIXPOINT at)
{
    layer_step step;
    step.what = layer_step::action::copy;
    step.image = &image;
    step.x = at.x;
    step.y = at.y;
    return step;
}

// Appends two steps that must stay in this order, since the window's markings lie over the image
// seen through it. The mask is placed at `at` and does not follow the image's placement.
void masked_steps(const prepared_image& image, const affine& placement, const prepared_image& mask, PIXPOINT at,
                  std::vector<layer_step>& steps)
{
    layer_step step;
    step.what = layer_step::action::transform;
    step.image = &image;
    step.placement = placement;
    step.mask = &mask;
    step.mask_x = at.x;
    step.mask_y = at.y;
    steps.push_back(step);
    // The list already holds its own copy of the step, so it is reused here with its mask and mask
    // position unchanged.
    step.what = layer_step::action::markings;
    step.image = nullptr;
    steps.push_back(step);
}

std::string kind_name(int32_t kind)
{
    const char* name = standin::element_kind_name(kind);
    return name != nullptr ? name : "element of kind " + std::to_string(kind);
}

}  // namespace

// Keeps references to both arguments, so they must outlive this object. Only the first element is
// checked for a null record; later null ones are skipped when steps are appended.
chain_steps::chain_steps(const std::vector<element_state>& elements, const bitmap_set& bitmaps)
    : elements_(elements), bitmaps_(bitmaps), ready_(bitmaps.prepared())
{
    if (elements.empty() || elements.front().element == nullptr) {
        throw std::runtime_error("a gauge without elements cannot be drawn");
    }
}

// Does not look at the hidden flag, so a hidden root still gives the picture its size.
const prepared_image& chain_steps::root() const
{
    return need(0, elements_.front().bitmap_id, "root bitmap");
}

// An end beyond the chain is cut to its length. If a bitmap is missing, the steps of the elements
// before it remain in the list.
void chain_steps::append(size_t from, size_t to, std::vector<layer_step>& steps) const
{
    for (size_t index = from; index < to && index < elements_.size(); ++index) {
        append_element(index, steps);
    }
}

// Finds a prepared bitmap or throws; the index and role serve only the message.
const prepared_image& chain_steps::need(size_t index, int32_t id, const char* role) const
{
    const prepared_image* image = ready_.find(bitmaps_, id);
    if (image == nullptr) {
        // The record can be read without a null check because the constructor tested the first
        // element and append_element returns early for null ones.
        const element_state& state = elements_[index];
        const GAUGEHDR* gauge = state.element->gauge;
        const std::string name = gauge != nullptr && gauge->gauge_name != nullptr ? gauge->gauge_name : "the gauge";
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(id));
        throw std::runtime_error(name + ": element " + std::to_string(index) + " (" + kind_name(state.kind) +
                                 ") needs bitmap " + hex + " as its " + role + ", which the module does not carry");
    }
    return *image;
}

// The kind in the header decides which larger record the header begins, so each cast is valid only
// inside its own case.
void chain_steps::append_element(size_t index, std::vector<layer_step>& steps) const
{
    const element_state& state = elements_[index];
    const auto need = [&](int32_t id, const char* role) -> const prepared_image& { return this->need(index, id, role); };
    const ELEMENT_HEADER* element = state.element;
    if (element == nullptr || state.hidden) {
        return;
    }
    switch (element->kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        steps.push_back(copy_step(need(element->bitmap_id, "image"), element->position));
        break;
    case ELEMENT_TYPE_NEEDLE: {
        const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(element);
        layer_step step;
        step.what = layer_step::action::transform;
        step.image = &need(element->bitmap_id, "needle");
        // Adding 0.5 goes from a pixel's corner to its centre: pivot pixel (10, 20) has its centre
        // at (10.5, 20.5).
        step.placement = turned(needle_rotation_degrees(needle, value_at(state, 0)), element->pivot.x + 0.5,
                                element->pivot.y + 0.5, element->position.x + 0.5, element->position.y + 0.5);
        steps.push_back(step);
        break;
    }
    case ELEMENT_TYPE_ICON: {
        const auto& icon = *reinterpret_cast<const ELEMENT_ICON*>(element);
        const int32_t frame = icon_frame(value_at(state, 0), icon.icon_count);
        if (frame >= 0) {
            // Frames have consecutive bitmap ids: value 2.7 with four icons gives frame 2, thus
            // the base id plus 2. A missing frame is reported only when its value comes up.
            steps.push_back(copy_step(need(element->bitmap_id + frame, "icon frame"), element->position));
        }
        break;
    }
    case ELEMENT_TYPE_STRING: {
        layer_step step;
        step.what = layer_step::action::text;
        step.string = reinterpret_cast<const ELEMENT_STRING*>(element);
        // Points at the state's string, so the text drawn is what it holds when the step is
        // carried out.
        step.text = &state.text;
        steps.push_back(step);
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        const auto& strip = *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element);
        const prepared_image& image = need(element->bitmap_id, "strip");
        const prepared_image& window = need(element->bitmap_id + 1, "window");
        affine placement;
        // The offset is subtracted to pull the strip back behind the window: with the window at 50
        // and an offset of 30, the strip's left edge lies at 20.
        placement.e = element->position.x - strip_offset(value_at(state, 0), strip.min_x, strip.max_x, image.width, window.width);
        placement.f =
            element->position.y - strip_offset(value_at(state, 1), strip.min_y, strip.max_y, image.height, window.height);
        masked_steps(image, placement, window, element->position, steps);
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        const auto& sprite = *reinterpret_cast<const ELEMENT_SPRITE*>(element);
        const prepared_image& texture = need(element->bitmap_id, "texture");
        const prepared_image& mask = need(element->bitmap_id + 1, "mask");
        const sprite_placement placed = place_sprite(sprite, value_at(state, 0), value_at(state, 1), value_at(state, 2));
        // Turning and scaling must share the texture's centre as their fixed point, or a scale
        // other than 1 would move the sprite off its place.
        masked_steps(texture,
                     scaled_about(turned(placed.rotation_clockwise, texture.width / 2.0, texture.height / 2.0,
                                         placed.centre.x + 0.5, placed.centre.y + 0.5),
                                  texture.width / 2.0, texture.height / 2.0, sprite.texture_scale_x,
                                  sprite.texture_scale_y),
                     mask, element->position, steps);
        break;
    }
    default:
        break;
    }
}

// Each action reads only its own fields of a step. The mask may be null for a transform, but must
// be set for markings.
void draw_steps(const target& to, const std::vector<layer_step>& steps)
{
    for (const layer_step& step : steps) {
        switch (step.what) {
        case layer_step::action::copy:
            draw_image(to, *step.image, step.x, step.y);
            break;
        case layer_step::action::transform:
            draw_transformed(to, *step.image, step.placement, step.mask, step.mask_x, step.mask_y);
            break;
        case layer_step::action::markings:
            draw_markings(to, *step.mask, step.mask_x, step.mask_y);
            break;
        case layer_step::action::text:
            draw_text(to, *step.string, *step.text);
            break;
        }
    }
}

pixel_box step_bounds(const layer_step& step, int32_t width, int32_t height)
{
    // Doubles hold the far-off or infinite bounds a transform can give; they are turned into
    // integers only after clipping to the picture.
    double left = 0, top = 0, right = 0, bottom = 0;
    switch (step.what) {
    case layer_step::action::copy:
        left = step.x + step.image->x0, top = step.y + step.image->y0;
        right = step.x + step.image->x1, bottom = step.y + step.image->y1;
        break;
    case layer_step::action::markings:
        left = step.mask_x + step.mask->x0, top = step.mask_y + step.mask->y0;
        right = step.mask_x + step.mask->x1, bottom = step.mask_y + step.mask->y1;
        break;
    case layer_step::action::text:
        left = step.string->header.position.x, top = step.string->header.position.y;
        // A negative box size counts as 0 and so gives an empty box.
        right = left + std::max(0, step.string->box_width), bottom = top + std::max(0, step.string->box_height);
        break;
    case layer_step::action::transform: {
        const affine& m = step.placement;
        const prepared_image& image = *step.image;
        // Starting inside out lets the first corner set all four bounds.
        left = top = HUGE_VAL;
        right = bottom = -HUGE_VAL;
        // Filtering spreads the image up to half a pixel past its edge, so the box is widened by
        // that much. An affine placement keeps straight edges straight, so the four corners bound
        // everything between them.
        for (double u : {image.x0 - 0.5, image.x1 + 0.5}) {
            for (double v : {image.y0 - 0.5, image.y1 + 0.5}) {
                const double x = m.a * u + m.b * v + m.e, y = m.c * u + m.d * v + m.f;
                left = std::min(left, std::floor(x)), right = std::max(right, std::ceil(x));
                top = std::min(top, std::floor(y)), bottom = std::max(bottom, std::ceil(y));
            }
        }
        // Nothing shows outside the mask, so its box narrows the result.
        if (step.mask != nullptr) {
            left = std::max(left, static_cast<double>(step.mask_x + step.mask->x0));
            top = std::max(top, static_cast<double>(step.mask_y + step.mask->y0));
            right = std::min(right, static_cast<double>(step.mask_x + step.mask->x1));
            bottom = std::min(bottom, static_cast<double>(step.mask_y + step.mask->y1));
        }
        break;
    }
    }
    left = std::max(left, 0.0), top = std::max(top, 0.0);
    right = std::min(right, static_cast<double>(width)), bottom = std::min(bottom, static_cast<double>(height));
    // A step off the picture or wholly outside its mask ends here with an all-zero box, which
    // callers recognise by x0 not being less than x1.
    if (!(left < right) || !(top < bottom)) {
        return {};
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

}  // namespace render::detail
