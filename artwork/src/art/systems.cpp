// The landing gear panel (plate, three lamps, the handle up and down) and
// the collective lever display (its grip). Lamps, sockets and the handle's
// knob stand where the module's icons and mouse areas put them.
#include "art/gauge_art.h"
#include "art_error.h"
#include "scale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace art {
namespace {

constexpr colour panel_grey = colour::of(48, 50, 54);
constexpr colour label_white = colour::of(236, 236, 230);
constexpr colour lamp_red = colour::of(255, 52, 40);
constexpr colour lamp_green = colour::of(60, 235, 90);

struct box {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

box icon_box(const art_request& rq, const ELEMENT_ICON& icon)
{
    const bitmap_shape shape = rq.gauge.shape(icon.header.bitmap_id);
    return {double(icon.header.position.x), double(icon.header.position.y), double(icon.header.position.x + shape.width),
            double(icon.header.position.y + shape.height)};
}

box area_box(const MOUSERECT& area)
{
    return {double(area.box.x), double(area.box.y), double(area.box.x + area.box.width),
            double(area.box.y + area.box.height)};
}

// The lamps, top first, then right and left, as the chain has them.
std::vector<const ELEMENT_ICON*> lamps(const gauge_tables& gauge)
{
    std::vector<const ELEMENT_ICON*> found;
    for (int i = 0; i < 3; ++i) {
        found.push_back(&gauge.nth_of_kind<ELEMENT_ICON>(ELEMENT_TYPE_ICON, i));
    }
    return found;
}

const ELEMENT_ICON& handle_icon(const gauge_tables& gauge)
{
    return gauge.nth_of_kind<ELEMENT_ICON>(ELEMENT_TYPE_ICON, 3);
}

// A lamp: a round lens in a chrome bezel, the lens centred in its bitmap.
bitmap_art paint_lamp(const art_request& rq, int frame)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const point c{rq.shape.width / 2.0, rq.shape.height / 2.0};
    const double r = std::min(rq.shape.width, rq.shape.height) / 2.0 - 0.5;
    round_bezel(cr, c, r, r * 0.72, colour::of(96, 98, 104));
    const double lens = r * 0.72;
    cairo_pattern_t* glass;
    if (frame == 0) {
        glass = cairo_pattern_create_radial(c.x - lens * 0.3, c.y - lens * 0.3, lens * 0.1, c.x, c.y, lens);
        cairo_pattern_add_color_stop_rgb(glass, 0, 0.30, 0.27, 0.25);
        cairo_pattern_add_color_stop_rgb(glass, 1, 0.10, 0.09, 0.09);
    } else {
        const colour lit = frame == 1 ? lamp_red : lamp_green;
        glass = cairo_pattern_create_radial(c.x, c.y, lens * 0.05, c.x, c.y, lens);
        cairo_pattern_add_color_stop_rgb(glass, 0, 1.0, 1.0, 0.92);
        cairo_pattern_add_color_stop_rgb(glass, 0.35, lit.r, lit.g, lit.b);
        cairo_pattern_add_color_stop_rgb(glass, 1, lit.r * 0.55, lit.g * 0.55, lit.b * 0.55);
    }
    cairo_set_source(cr, glass);
    cairo_arc(cr, c.x, c.y, lens, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(glass);
    // The lens's facets and its highlight.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_set_line_width(cr, 1);
    for (double d = -lens; d <= lens; d += lens / 3) {
        cairo_move_to(cr, c.x + d, c.y - lens);
        cairo_line_to(cr, c.x + d, c.y + lens);
    }
    cairo_save(cr);
    cairo_arc(cr, c.x, c.y, lens, 0, 2 * std::numbers::pi);
    cairo_clip(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_save(cr);
    cairo_translate(cr, c.x - lens * 0.35, c.y - lens * 0.45);
    cairo_scale(cr, 1.0, 0.55);
    cairo_arc(cr, 0, 0, lens * 0.32, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_fill(cr);
    art.rules.underlay = to_rgb8(panel_grey);
    return art;
}

void screws_at_corners(cairo_t* cr, double w, double h)
{
    for (point s : {point{14, 14}, point{w - 14, 14}, point{14, h - 14}, point{w - 14, h - 14}}) {
        screw_head(cr, s, 6, 25 + s.x * 0.7);
    }
}

// The handle's slot: below the top lamp, between the knob's two positions.
struct slot_layout {
    double x, top, bottom;
};

slot_layout slot_of(const art_request& rq)
{
    const auto areas = rq.gauge.mouse_areas();
    const box down = area_box(*areas.at(0));
    const box up = area_box(*areas.at(1));
    const double right = std::min(up.right, down.right);
    return {right + 14, up.top - 6, down.bottom + 12};
}

bitmap_art paint_panel(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const double w = rq.shape.width, h = rq.shape.height;
    plate(cr, 0.5, 0.5, w - 1, h - 1, 8, panel_grey);
    screws_at_corners(cr, w, h);

    // Sockets round the lamps.
    const auto lamp_icons = lamps(rq.gauge);
    for (const ELEMENT_ICON* lamp : lamp_icons) {
        const box b = icon_box(rq, *lamp);
        const double r = std::min(b.width(), b.height()) / 2 + 3;
        round_bezel(cr, b.centre(), r, r - 3, colour::of(30, 31, 34));
    }
    select_font(cr, font_style::bold, 13);
    set_colour(cr, label_white);
    const box top = icon_box(rq, *lamp_icons[0]);
    text_on_baseline(cr, "LG UP", top.centre().x, top.bottom + 17);
    const box left = icon_box(rq, *lamp_icons[2]);
    text_on_baseline(cr, "WARNING", left.centre().x, left.top - 8);

    // The handle's slot, and DOWN at its lower end.
    const slot_layout slot = slot_of(rq);
    plate(cr, slot.x - 9, slot.top - 4, 18, slot.bottom - slot.top + 8, 8, colour::of(32, 33, 36));
    cairo_rectangle(cr, slot.x - 4, slot.top, 8, slot.bottom - slot.top);
    set_colour(cr, colour::of(6, 6, 7));
    cairo_fill(cr);
    set_colour(cr, label_white);
    select_font(cr, font_style::bold, 13);
    text_on_baseline(cr, "DOWN", slot.x + 40, slot.bottom);

    // The down-lock override: a red button in a black and yellow frame.
    const point button{w - 62, h - 70};
    const double frame = 27;
    select_font(cr, font_style::bold, 9.5);
    set_colour(cr, label_white);
    text_on_baseline(cr, "DOWN LOCK", button.x, button.y - frame - 20);
    text_on_baseline(cr, "OVERRIDE", button.x, button.y - frame - 8);
    cairo_save(cr);
    cairo_rectangle(cr, button.x - frame, button.y - frame, 2 * frame, 2 * frame);
    cairo_clip(cr);
    set_colour(cr, colour::of(16, 16, 18));
    cairo_paint(cr);
    set_colour(cr, palette::caution_yellow);
    cairo_set_line_width(cr, 5);
    for (double d = -2 * frame; d < 2 * frame; d += 10) {
        cairo_move_to(cr, button.x + d - frame, button.y + frame);
        cairo_line_to(cr, button.x + d + frame, button.y - frame);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    round_bezel(cr, button, frame - 6, frame - 9, colour::of(40, 40, 44));
    hub_cap(cr, button, frame - 9, colour::of(170, 30, 26));
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

// The handle: a dark lever from the slot to a large translucent ribbed knob
// over the mouse area of its position (the icon lies one pixel in).
bitmap_art paint_handle(const art_request& rq, int frame)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const ELEMENT_ICON& icon = handle_icon(rq.gauge);
    cairo_translate(cr, -icon.header.position.x, -icon.header.position.y);
    const auto areas = rq.gauge.mouse_areas();
    // Area 1 is the knob in its down position, area 2 in its up position.
    const box knob = area_box(*areas.at(frame == 1 ? 0 : 1));
    const slot_layout slot = slot_of(rq);
    const point k = knob.centre();
    const double rx = knob.width() / 2 - 2, ry = std::min(knob.height() / 2, rx * 1.1) - 2;
    // The lever runs from the slot along its length to the knob.
    const double lever_y = frame == 1 ? k.y - ry - 30 : k.y + ry + 60;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_colour(cr, colour::of(30, 30, 33));
    cairo_set_line_width(cr, 14);
    cairo_move_to(cr, slot.x, lever_y);
    cairo_line_to(cr, k.x, k.y);
    cairo_stroke(cr);
    set_colour(cr, colour::of(74, 76, 80));
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, slot.x - 2, lever_y - 2);
    cairo_line_to(cr, k.x - 2, k.y - 2);
    cairo_stroke(cr);
    // The knob: a wheel seen edge on, ribbed, milky and lit from the left.
    cairo_save(cr);
    cairo_translate(cr, k.x, k.y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_pattern_t* milk = cairo_pattern_create_linear(k.x - rx, 0, k.x + rx, 0);
    cairo_pattern_add_color_stop_rgb(milk, 0, 0.92, 0.92, 0.88);
    cairo_pattern_add_color_stop_rgb(milk, 0.45, 0.78, 0.78, 0.74);
    cairo_pattern_add_color_stop_rgb(milk, 1, 0.42, 0.42, 0.40);
    cairo_set_source(cr, milk);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(milk);
    set_colour(cr, colour::of(90, 90, 86));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, k.x, k.y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_clip(cr);
    for (double y = k.y - ry + 6; y < k.y + ry; y += 7) {
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.19, 0.35);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, k.x - rx, y);
        cairo_line_to(cr, k.x + rx, y);
        cairo_stroke(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, k.x - rx, y + 2);
        cairo_line_to(cr, k.x + rx, y + 2);
        cairo_stroke(cr);
    }
    cairo_reset_clip(cr);
    art.rules.underlay = to_rgb8(panel_grey);
    return art;
}

bitmap_art paint_all_black(const art_request& rq)
{
    return bitmap_art{canvas(rq.shape.width, rq.shape.height), {}, 256};
}

// The collective grip from the side: a glossy black switch head on a
// shaped handle, lit from the upper left, drawn round its mouse area (the
// upper body of the grip).
void glossy_fill(cairo_t* cr, double x0, double x1)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgb(p, 0.00, 0.07, 0.07, 0.08);
    cairo_pattern_add_color_stop_rgb(p, 0.18, 0.36, 0.36, 0.39);
    cairo_pattern_add_color_stop_rgb(p, 0.26, 0.55, 0.55, 0.58);
    cairo_pattern_add_color_stop_rgb(p, 0.36, 0.13, 0.13, 0.14);
    cairo_pattern_add_color_stop_rgb(p, 0.80, 0.06, 0.06, 0.07);
    cairo_pattern_add_color_stop_rgb(p, 1.00, 0.16, 0.16, 0.18);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 0.10, 0.10, 0.11);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

bitmap_art paint_grip(const art_request& rq)
{
    bitmap_art art{canvas(rq.shape.width, rq.shape.height), {}, 256};
    cairo_t* cr = art.picture.cr();
    const auto areas = rq.gauge.mouse_areas();
    if (areas.empty()) {
        throw art_error(rq.gauge.gauge_name() + ": the grip is drawn round its mouse area, and the list has none");
    }
    const box body = area_box(*areas.front());
    const double h = rq.shape.height;
    const double l = body.left, r = body.right, t = body.top, b = body.bottom;
    const double collar_top = h - 30;
    const double base_top = b + 38;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // The guard to the right of the base: a bent bar from the base out and down.
    cairo_move_to(cr, r - 4, base_top - 6);
    cairo_curve_to(cr, r + 26, base_top - 30, r + 36, base_top + 4, r + 24, collar_top - 2);
    cairo_line_to(cr, r + 16, collar_top - 2);
    cairo_curve_to(cr, r + 26, base_top + 2, r + 20, base_top - 18, r - 4, base_top + 6);
    cairo_close_path(cr);
    glossy_fill(cr, r - 4, r + 36);

    // The short lever on the left side, like a trigger under the head.
    cairo_move_to(cr, l + 6, t + 52);
    cairo_curve_to(cr, l - 10, t + 54, l - 26, t + 62, l - 34, t + 76);
    cairo_curve_to(cr, l - 36, t + 82, l - 30, t + 84, l - 24, t + 80);
    cairo_curve_to(cr, l - 14, t + 72, l - 2, t + 68, l + 6, t + 68);
    cairo_close_path(cr);
    glossy_fill(cr, l - 36, l + 6);

    // The handle: waisted, fuller at the palm, flaring into the base.
    cairo_move_to(cr, l + 2, t + 30);
    cairo_curve_to(cr, l - 2, t + 70, l + 6, b - 10, l + 2, b + 10);
    cairo_curve_to(cr, l - 2, base_top - 10, l - 14, collar_top - 16, l - 20, collar_top);
    cairo_line_to(cr, r + 20, collar_top);
    cairo_curve_to(cr, r + 14, collar_top - 16, r + 2, base_top - 10, r - 2, b + 10);
    cairo_curve_to(cr, r - 6, b - 14, r + 2, t + 70, r - 2, t + 30);
    cairo_close_path(cr);
    glossy_fill(cr, l - 20, r + 20);
    // Finger grooves down the front of the handle.
    for (double y = t + 46; y < b + 6; y += 17) {
        cairo_set_source_rgba(cr, 0.55, 0.55, 0.60, 0.28);
        cairo_set_line_width(cr, 1.3);
        cairo_move_to(cr, r - 2, y);
        cairo_curve_to(cr, r - 9, y + 4, r - 9, y + 11, r - 2, y + 15);
        cairo_stroke(cr);
    }

    // The switch head on top, tilted back a little.
    cairo_save(cr);
    cairo_translate(cr, (l + r) / 2, t + 16);
    cairo_rotate(cr, -0.10);
    const double hw = (r - l) / 2 + 8;
    cairo_new_sub_path(cr);
    cairo_arc(cr, hw - 10, -8, 10, -std::numbers::pi / 2, 0);
    cairo_arc(cr, hw - 6, 16, 6, 0, std::numbers::pi / 2);
    cairo_arc(cr, -hw + 6, 16, 6, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, -hw + 14, -4, 14, std::numbers::pi, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
    glossy_fill(cr, -hw, hw);
    cairo_restore(cr);

    // Metal collar at the foot, banded.
    cairo_rectangle(cr, l - 24, collar_top, (r - l) + 48, h - collar_top - 3);
    cairo_pattern_t* metal = cairo_pattern_create_linear(l - 24, 0, r + 24, 0);
    cairo_pattern_add_color_stop_rgb(metal, 0.0, 0.45, 0.46, 0.48);
    cairo_pattern_add_color_stop_rgb(metal, 0.25, 0.88, 0.89, 0.90);
    cairo_pattern_add_color_stop_rgb(metal, 0.6, 0.52, 0.53, 0.55);
    cairo_pattern_add_color_stop_rgb(metal, 1.0, 0.32, 0.33, 0.35);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    for (double y = collar_top + 6; y < h - 5; y += 6) {
        cairo_rectangle(cr, l - 24, y, (r - l) + 48, 1);
    }
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 0.55);
    cairo_fill(cr);

    // The grey thumb switch on the head's top, the small red button at its upper left.
    hub_cap(cr, {(l + r) / 2 + 8, t + 2}, 10, colour::of(128, 130, 134));
    screw_head(cr, {(l + r) / 2 + 8, t + 2}, 4, 0);
    hub_cap(cr, {l + 4, t + 14}, 5.5, colour::of(200, 34, 28));
    art.rules.underlay = to_rgb8(palette::panel);
    return art;
}

}  // namespace

bitmap_art paint_landing_gear(const art_request& rq)
{
    const ELEMENT_HEADER& element = rq.element();
    if (&element == &rq.gauge.root()) {
        return paint_panel(rq);
    }
    if (&element == &handle_icon(rq.gauge).header) {
        return paint_handle(rq, rq.part());
    }
    if (element.kind == ELEMENT_TYPE_ICON) {
        return paint_lamp(rq, rq.part());
    }
    throw art_error(rq.gauge.gauge_name() + ": no art for chain element " + std::to_string(rq.chain_index()));
}

bitmap_art paint_collective(const art_request& rq)
{
    // The background and the hidden frame draw nothing; frame 1 is the grip.
    if (rq.element().kind == ELEMENT_TYPE_ICON && rq.part() == 1) {
        return paint_grip(rq);
    }
    return paint_all_black(rq);
}

}  // namespace art
