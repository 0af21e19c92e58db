#include "gauge_renderer.h"

#include "composition.h"
#include "gauge_geometry.h"
#include "text.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace render {
namespace {

using standin::element_state;

double value_at(const element_state& state, size_t index)
{
    return index < state.values.size() ? state.values[index] : 0.0;
}

std::string kind_name(int32_t kind)
{
    switch (kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return "static image";
    case ELEMENT_TYPE_NEEDLE:
        return "needle";
    case ELEMENT_TYPE_STRING:
        return "string";
    case ELEMENT_TYPE_ICON:
        return "icon";
    case ELEMENT_TYPE_MOVING_IMAGE:
        return "moving image";
    case ELEMENT_TYPE_SPRITE:
        return "sprite";
    default:
        return "element of kind " + std::to_string(kind);
    }
}

std::string hex(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

class chain_painter {
public:
    chain_painter(const std::vector<element_state>& elements, const bitmap_set& bitmaps)
        : elements_(elements), bitmaps_(bitmaps), ready_(bitmaps.prepared())
    {
        if (elements.empty() || elements.front().element == nullptr) {
            throw std::runtime_error("a gauge without elements cannot be drawn");
        }
    }

    // Makes `image` the picture every layer is drawn over: transparent, the
    // root's size.
    void clear(picture& image) const
    {
        const detail::prepared_image& root = need(0, elements_.front().bitmap_id, "root bitmap");
        image.width = root.width;
        image.height = root.height;
        image.pixels.assign(static_cast<size_t>(root.width) * static_cast<size_t>(root.height), 0);
    }

    void draw_layers(picture& image, size_t from, size_t to) const
    {
        const detail::target whole = detail::target::whole(image);
        for (size_t index = from; index < to && index < elements_.size(); ++index) {
            draw(whole, index);
        }
    }

private:
    const detail::prepared_image& need(size_t index, int32_t id, const char* what) const
    {
        const detail::prepared_image* image = ready_.find(bitmaps_, id);
        if (image == nullptr) {
            const element_state& state = elements_[index];
            const GAUGEHDR* gauge = state.element->gauge;
            const std::string name = gauge != nullptr && gauge->gauge_name != nullptr ? gauge->gauge_name : "the gauge";
            throw std::runtime_error(name + ": element " + std::to_string(index) + " (" + kind_name(state.kind) +
                                     ") needs bitmap " + hex(id) + " as its " + what + ", which the module does not carry");
        }
        return *image;
    }

    void draw(const detail::target& to, size_t index) const
    {
        const element_state& state = elements_[index];
        const ELEMENT_HEADER* element = state.element;
        if (element == nullptr || state.hidden) {
            return;
        }
        switch (element->kind) {
        case ELEMENT_TYPE_STATIC_IMAGE:
            detail::draw_image(to, need(index, element->bitmap_id, "image"), element->position.x, element->position.y);
            break;
        case ELEMENT_TYPE_NEEDLE:
            draw_needle(to, index, *reinterpret_cast<const ELEMENT_NEEDLE*>(element));
            break;
        case ELEMENT_TYPE_ICON: {
            const auto& icon = *reinterpret_cast<const ELEMENT_ICON*>(element);
            const int32_t frame = icon_frame(value_at(state, 0), icon.icon_count);
            if (frame >= 0) {
                detail::draw_image(to, need(index, element->bitmap_id + frame, "icon frame"), element->position.x,
                                   element->position.y);
            }
            break;
        }
        case ELEMENT_TYPE_STRING:
            detail::draw_text(to, *reinterpret_cast<const ELEMENT_STRING*>(element), state.text);
            break;
        case ELEMENT_TYPE_MOVING_IMAGE:
            draw_strip(to, index, *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(element));
            break;
        case ELEMENT_TYPE_SPRITE:
            draw_sprite(to, index, *reinterpret_cast<const ELEMENT_SPRITE*>(element));
            break;
        default:
            break;
        }
    }

    void draw_needle(const detail::target& to, size_t index, const ELEMENT_NEEDLE& needle) const
    {
        const detail::prepared_image& image = need(index, needle.header.bitmap_id, "needle");
        const double degrees = needle_rotation_degrees(needle, value_at(elements_[index], 0));
        detail::draw_transformed(to, image,
                                 turned(degrees, needle.header.pivot.x + 0.5, needle.header.pivot.y + 0.5,
                                        needle.header.position.x + 0.5, needle.header.position.y + 0.5));
    }

    void draw_strip(const detail::target& to, size_t index, const ELEMENT_MOVING_IMAGE& strip) const
    {
        const detail::prepared_image& image = need(index, strip.header.bitmap_id, "strip");
        const detail::prepared_image& window = need(index, strip.header.bitmap_id + 1, "window");
        const element_state& state = elements_[index];
        const double x = strip_offset(value_at(state, 0), strip.min_x, strip.max_x, image.width, window.width);
        const double y = strip_offset(value_at(state, 1), strip.min_y, strip.max_y, image.height, window.height);
        detail::affine placement;
        placement.e = strip.header.position.x - x;
        placement.f = strip.header.position.y - y;
        detail::draw_transformed(to, image, placement, &window, strip.header.position.x, strip.header.position.y);
        detail::draw_markings(to, window, strip.header.position.x, strip.header.position.y);
    }

    void draw_sprite(const detail::target& to, size_t index, const ELEMENT_SPRITE& sprite) const
    {
        const detail::prepared_image& texture = need(index, sprite.header.bitmap_id, "texture");
        const detail::prepared_image& mask = need(index, sprite.header.bitmap_id + 1, "mask");
        const element_state& state = elements_[index];
        const sprite_placement placement = place_sprite(sprite, texture.width, texture.height, value_at(state, 0),
                                                        value_at(state, 1), value_at(state, 2));
        detail::draw_transformed(to, texture,
                                 turned(placement.rotation_clockwise, texture.width / 2.0, texture.height / 2.0,
                                        placement.centre.x + 0.5, placement.centre.y + 0.5),
                                 &mask, sprite.header.position.x, sprite.header.position.y);
        detail::draw_markings(to, mask, sprite.header.position.x, sprite.header.position.y);
    }

    // The image point (u, v) laid on the picture point (x, y) and turned
    // clockwise about it.
    static detail::affine turned(double degrees, double u, double v, double x, double y)
    {
        double turn = std::fmod(degrees, 360.0);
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
            c = std::cos(turn * std::numbers::pi / 180.0);
            s = std::sin(turn * std::numbers::pi / 180.0);
        }
        detail::affine m;
        m.a = c;
        m.b = -s;
        m.c = s;
        m.d = c;
        m.e = x - (c * u - s * v);
        m.f = y - (s * u + c * v);
        return m;
    }

    const std::vector<element_state>& elements_;
    const bitmap_set& bitmaps_;
    prepared_bitmaps& ready_;
};

bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    // Bit for bit, so that a value that is not a number equals itself.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

struct element_key {
    const ELEMENT_HEADER* element;
    int32_t kind;
    int32_t bitmap_id;
    std::vector<double> values;
    std::string text;
    bool hidden;

    explicit element_key(const element_state& state)
        : element(state.element), kind(state.kind), bitmap_id(state.bitmap_id), values(state.values), text(state.text),
          hidden(state.hidden)
    {
    }

    bool same(const element_state& state) const
    {
        return element == state.element && kind == state.kind && bitmap_id == state.bitmap_id && hidden == state.hidden &&
               same_values(values, state.values) && text == state.text;
    }
};

}  // namespace

struct gauge_painter::kept_layers {
    const bitmap_set* bitmaps = nullptr;
    std::vector<element_key> previous;
    picture base;              // the first `base_layers` elements drawn
    size_t base_layers = 0;
    bool frame_valid = false;
};

picture draw_elements(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    const chain_painter painter(elements, bitmaps);
    picture image;
    painter.clear(image);
    painter.draw_layers(image, 0, elements.size());
    return image;
}

picture draw_gauge(const standin::gauge_instance& gauge, const bitmap_set& bitmaps)
{
    return draw_elements(gauge.elements(), bitmaps);
}

gauge_painter::gauge_painter() : kept_(std::make_unique<kept_layers>()) {}

gauge_painter::~gauge_painter() = default;

const picture& gauge_painter::draw(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    const chain_painter painter(elements, bitmaps);
    painter.clear(frame_);
    painter.draw_layers(frame_, 0, elements.size());
    kept_->frame_valid = false;
    return frame_;
}

const picture& gauge_painter::draw_changed(const std::vector<standin::element_state>& elements, const bitmap_set& bitmaps)
{
    kept_layers& kept = *kept_;
    const chain_painter painter(elements, bitmaps);
    size_t first_changed = 0;
    if (kept.bitmaps == &bitmaps && kept.previous.size() == elements.size()) {
        while (first_changed < elements.size() && kept.previous[first_changed].same(elements[first_changed])) {
            ++first_changed;
        }
    } else {
        kept.bitmaps = &bitmaps;
        kept.base_layers = 0;
        painter.clear(kept.base);
        kept.frame_valid = false;
    }
    if (first_changed == elements.size() && kept.frame_valid) {
        return frame_;
    }
    // The kept picture holds the layers before the first that changed, so
    // that a gauge whose needle alone moves redraws the needle alone.
    if (first_changed < kept.base_layers) {
        painter.clear(kept.base);
        kept.base_layers = 0;
    }
    if (first_changed < elements.size()) {
        painter.draw_layers(kept.base, kept.base_layers, first_changed);
        kept.base_layers = first_changed;
    }
    frame_ = kept.base;
    painter.draw_layers(frame_, kept.base_layers, elements.size());
    kept.previous.clear();
    for (const standin::element_state& state : elements) {
        kept.previous.emplace_back(state);
    }
    kept.frame_valid = true;
    return frame_;
}

}  // namespace render
