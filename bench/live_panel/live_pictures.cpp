/*
 * Keeps the latest picture of each gauge with a version number and a PNG that is encoded on first
 * request. reset() sizes the list, and from then on a gauge's index there must match its index in
 * the session. update() compares what each gauge shows with what its kept picture was drawn from,
 * redraws where needed, and moves the version on only when the pixels differ. That also empties
 * the kept PNG, so png() encodes again.
 */
#include "live_pictures.h"

#include "bench_error.h"
#include "png_encoder.h"

#include <cstring>

namespace bench {
namespace {

// Bit for bit, so that a value that is not a number equals itself.
bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    // The test for empty keeps memcmp from being handed the null pointer that data() may return
    // for an empty vector. Zero and minus zero count as different, which costs a redraw but no
    // wrong picture.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Whatever an element contributes to the drawing has to be compared here: a field left out would
// let update() keep an outdated picture.
bool same_shown(const standin::element_state& a, const standin::element_state& b)
{
    return a.element == b.element && a.kind == b.kind && a.bitmap_id == b.bitmap_id && a.hidden == b.hidden &&
           a.text == b.text && a.text_overran == b.text_overran && a.text_overrun_bytes == b.text_overrun_bytes &&
           same_values(a.values, b.values);
}

bool same_elements(const std::vector<standin::element_state>& a, const std::vector<standin::element_state>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same_shown(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

render::picture draw(const panel_session& session, const session_gauge& gauge)
{
    if (!gauge.instance->elements().empty()) {
        return session.draw_picture(gauge);
    }
    // Not drawn yet: nothing to show.
    render::picture picture;
    picture.width = gauge.native_width;
    picture.height = gauge.native_height;
    // Zeroed pixels at the native size, so the picture passes the size check of
    // encode_live_picture(). The factors are widened before they are multiplied, so the product
    // does not overflow an int.
    picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
    return picture;
}

}  // namespace

std::string encode_live_picture(const render::picture& picture)
{
    // The signs are tested first, because a negative size would turn into a huge number in the
    // casts that follow.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        throw bench_error("a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                          " pixels cannot be sent");
    }
    // The report's fast encoder: the same pixels as every picture the bench writes.
    return encode_png(picture);
}

void live_pictures::reset(size_t gauge_count)
{
    // Every version goes back to 0, so the next update() draws each gauge whatever it shows.
    pictures_.assign(gauge_count, {});
}

void live_pictures::update(const panel_session& session, uint64_t serial)
{
    for (size_t g = 0; g < pictures_.size(); ++g) {
        const session_gauge& gauge = session.gauges()[g];
        kept_picture& kept = pictures_[g];
        const std::vector<standin::element_state>& shown = gauge.instance->elements();
        // A gauge is skipped only if it was drawn before, from the same instance and bitmap set,
        // with equal elements.
        if (drawing_ == picture_drawing::when_shown_changes && kept.version != 0 &&
            gauge.instance.get() == kept.source.instance && gauge.bitmaps.get() == kept.source.bitmaps &&
            same_elements(shown, kept.source.elements)) {
            continue;
        }
        // Copied only for a gauge that is drawn again, before it is drawn.
        drawn_from source{gauge.instance.get(), gauge.bitmaps.get(), shown};
        render::picture picture = draw(session, gauge);
        // Stored even if the pixels turn out the same, so that the next update() compares with
        // what was shown now and can skip the gauge.
        kept.source = std::move(source);
        // A small change of value may move no pixel: a picture of version 7 redrawn alike at
        // serial 9 stays at 7 and keeps its PNG.
        bool same = kept.version != 0 && picture.width == kept.picture.width && picture.height == kept.picture.height &&
                    picture.pixels == kept.picture.pixels;
        if (!same) {
            kept.picture = std::move(picture);
            kept.version = serial;
            kept.png.clear();
        }
    }
}

// The reference is to the kept string, which a later update() may empty and reset() discards.
const std::string& live_pictures::png(size_t gauge)
{
    kept_picture& kept = pictures_.at(gauge);
    if (kept.png.empty()) {
        kept.png = encode_live_picture(kept.picture);
    }
    return kept.png;
}

}  // namespace bench
