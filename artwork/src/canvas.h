#pragma once

// A Cairo picture the size of one bitmap, and its reduction to the pixels a
// module carries: pure black where nothing is drawn, every drawn pixel
// opaque and never pure black.

#include <cairo.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace art {

struct rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(rgb8, rgb8) = default;
};

// Pure black: the pixels the host leaves undrawn.
inline constexpr rgb8 transparent{0, 0, 0};
// The drawn near-black of windows and mask openings.
inline constexpr rgb8 near_black{1, 1, 1};

struct colour {
    double r = 0, g = 0, b = 0, a = 1;
    static constexpr colour of(int red, int green, int blue, double alpha = 1.0)
    {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha};
    }
    colour with_alpha(double alpha) const { return {r, g, b, alpha}; }
    colour mixed(colour other, double t) const
    {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
    }
};

void set_colour(cairo_t* cr, colour c);

// A bitmap as the module will carry it: (0, 0, 0) is transparent.
struct flat_image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<rgb8> pixels;  // top row first

    rgb8 at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// How anti-aliased edges against nothing become pixels: an edge pixel that
// covers at least `min_alpha` of 255 is kept, composited over `underlay`
// (the colour the art will lie over: the dial under a needle, the panel
// around a face); one covering less is left transparent. So no edge turns
// into a dark fringe or a near-black hole.
struct flatten_rules {
    rgb8 underlay{32, 36, 40};
    uint8_t min_alpha = 110;
};

class canvas {
public:
    canvas(int32_t width, int32_t height);
    ~canvas();
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    canvas(canvas&& other) noexcept;

    cairo_t* cr() const { return cr_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    flat_image flatten(const flatten_rules& rules) const;
    // Writes a picture of the canvas as it stands, for looking at while drawing.
    void write_png(const char* file) const;

private:
    int32_t width_;
    int32_t height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// The one sans-serif family of every text on the gauges.
enum class font_style { regular, bold, italic, bold_italic, narrow_bold };

void select_font(cairo_t* cr, font_style style, double size);

// Text whose ink is centred on (x, y): numerals and single labels.
void text_centred(cairo_t* cr, std::string_view text, double x, double y);
// Text centred horizontally on x, its baseline at y.
void text_on_baseline(cairo_t* cr, std::string_view text, double x, double baseline);
// The ink box of a text at the current font: width and height.
struct text_size {
    double width = 0, height = 0;
};
text_size measure(cairo_t* cr, std::string_view text);
// How far a text advances the pen at the current font.
double advance(cairo_t* cr, std::string_view text);

// Releases the fonts and Cairo's caches, so that leak checkers see a clean exit.
void release_fonts();

}  // namespace art
