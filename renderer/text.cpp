/*
 * Draws a string element into a clipped target: the box is cut to the clip, its background filled,
 * and the text set glyph by glyph along a fractional pen position. Fonts are opened at the first
 * text that needs them and kept for the life of the process, one for bold and one for regular.
 * Each font also keeps the glyph coverage it has rasterised, so repeated drawing mostly looks
 * images up and blends them.
 */
#include "text.h"

#include "gauge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace render::detail {
namespace {

// Splits all weights into two faces: 599 is regular, 600 is bold. The font cache and the file
// names both depend on this one test.
bool is_bold(int32_t weight)
{
    return weight >= 600;
}

// Subpixel positions are kept to quarters of a pixel, so that glyphs can be
// kept once made.
constexpr int subpixel_steps = 4;

// One byte of coverage per pixel, row after row with no padding, 0 for untouched and 255 for fully
// covered. A glyph without ink, such as a space, has no bytes at all.
struct glyph_image {
    int32_t x0 = 0;  // offset of the coverage from the pen position and the baseline row
    int32_t y0 = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

class loaded_font {
public:
    explicit loaded_font(const std::filesystem::path& file) : file_(file)
    {
        std::ifstream in(file, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
        if (data_.empty() || offset < 0 || stbtt_InitFont(&info_, data_.data(), offset) == 0) {
            throw std::runtime_error(file.string() + ": not a TrueType font that the gauge texts can use");
        }
    }

    // The scale is pixels per font unit. Kerning and advance below are returned in font units, so
    // callers multiply them by it before moving the pen.
    float scale_for_em(double em) const { return stbtt_ScaleForMappingEmToPixels(&info_, static_cast<float>(em)); }
    int glyph(int codepoint) const { return stbtt_FindGlyphIndex(&info_, codepoint); }
    int kerning(int before, int after) const { return stbtt_GetGlyphKernAdvance(&info_, before, after); }
    int advance(int glyph_index) const
    {
        int width = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_, glyph_index, &width, &bearing);
        return width;
    }

    // Rasterises a glyph at its first use and answers from the map afterwards. The shifts are
    // quarter-pixel steps, so 3 means 0.75 of a pixel. The scale is compared exactly, so each text
    // size gets images of its own.
    const glyph_image& rendered(int glyph_index, float scale, int shift_x, int shift_y)
    {
        const auto key = std::make_tuple(glyph_index, scale, shift_x, shift_y);
        auto found = glyphs_.find(key);
        if (found != glyphs_.end()) {
            return found->second;
        }
        const float sx = static_cast<float>(shift_x) / subpixel_steps;
        const float sy = static_cast<float>(shift_y) / subpixel_steps;
        glyph_image image;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info_, glyph_index, scale, scale, sx, sy, &x0, &y0, &x1, &y1);
        image.x0 = x0;
        image.y0 = y0;
        image.width = std::max(0, x1 - x0);
        image.height = std::max(0, y1 - y0);
        image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
        // A glyph without ink has nothing to rasterise. Its empty image is still stored, so the
        // next request finds it.
        if (image.width > 0 && image.height > 0) {
            stbtt_MakeGlyphBitmapSubpixel(&info_, image.coverage.data(), image.width, image.height, image.width, scale,
                                          scale, sx, sy, glyph_index);
        }
        // Adding to a std::map does not move its elements, so references handed out earlier stay
        // valid as more glyphs arrive.
        return glyphs_.emplace(key, std::move(image)).first->second;
    }

private:
    std::filesystem::path file_;
    // info_ keeps a pointer into these bytes, so they must stay unchanged for as long as the font
    // is used. font_for holds the object behind a unique_ptr, so it stays in place.
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    std::map<std::tuple<int, float, int, int>, glyph_image> glyphs_;
};

loaded_font& font_for(int32_t weight)
{
    static std::map<bool, std::unique_ptr<loaded_font>> fonts;
    // The key is the boldness, not the weight, so 400 and 500 share one font. A first lookup
    // creates a null entry; when the search fails it stays null and the next call searches again.
    std::unique_ptr<loaded_font>& font = fonts[is_bold(weight)];
    if (font == nullptr) {
        std::string tried;
        for (const std::filesystem::path& candidate : font_candidates(weight)) {
            // With an error_code, a path that cannot be examined counts as not found instead of
            // throwing and ending the search.
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) {
                // The first file that exists decides. If it is not a usable font, the
                // constructor's exception leaves this function and later candidates are not tried.
                font = std::make_unique<loaded_font>(candidate);
                break;
            }
            tried += "\n  " + candidate.string();
        }
        if (font == nullptr) {
            throw std::runtime_error(std::string("no ") + (is_bold(weight) ? "bold" : "regular") +
                                     " font for the gauge texts; looked for:" + tried +
                                     "\n(install fonts-liberation, or name a folder holding "
                                     "LiberationSans-Regular.ttf and LiberationSans-Bold.ttf in GAUGE_FONT_DIR)");
        }
    }
    return *font;
}

// Overwrites pixels without blending. The right and bottom edges are exclusive, and nothing is
// clipped here, so the caller passes a rectangle already inside the target.
void fill(const target& to, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    for (int32_t y = y0; y < y1; ++y) {
        std::fill(to.row(y) + x0, to.row(y) + x1, colour);
    }
}

// Blends one colour through a glyph's coverage, with x and y as the image's top left corner. They
// may lie outside the clip, since the loops run only over the overlap.
void draw_coverage(const target& to, const glyph_image& glyph, int32_t x, int32_t y, uint32_t rgb)
{
    const int32_t row_from = std::max(to.clip_y0, y);
    const int32_t row_to = std::min(to.clip_y1, y + glyph.height);
    const int32_t column_from = std::max(to.clip_x0, x);
    const int32_t column_to = std::min(to.clip_x1, x + glyph.width);
    const uint32_t red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    for (int32_t row = row_from; row < row_to; ++row) {
        uint32_t* line = to.row(row);
        // Moved back by x so that the target's column can index it directly: with x at 10, column
        // 12 reads byte 2 of the glyph's row.
        const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(row - y) * glyph.width - x;
        for (int32_t column = column_from; column < column_to; ++column) {
            const uint32_t alpha = coverage[column];
            if (alpha == 0) {
                continue;
            }
            // The colour is multiplied by its coverage before blending. A red of 200 at alpha 128
            // gives (25600 + 127) / 255 = 100, and full coverage leaves the colour as it was.
            const uint32_t source = (alpha << 24) | (((red * alpha + 127) / 255) << 16) |
                                    (((green * alpha + 127) / 255) << 8) | ((blue * alpha + 127) / 255);
            line[column] = over(source, line[column]);
        }
    }
}

}  // namespace

std::vector<std::filesystem::path> font_candidates(int32_t weight)
{
    const bool bold = is_bold(weight);
    const char* liberation = bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
    const char* arial = bold ? "arialbd.ttf" : "arial.ttf";
    // A variable that is set but empty counts as not set, so the system folders are tried.
    if (const char* folder = std::getenv("GAUGE_FONT_DIR"); folder != nullptr && *folder != '\0') {
        return {std::filesystem::path(folder) / liberation, std::filesystem::path(folder) / arial};
    }
    const std::filesystem::path debian = "/usr/share/fonts/truetype/liberation";
    std::vector<std::filesystem::path> candidates = {debian / liberation};
#if defined(_WIN32)
    candidates.push_back(std::filesystem::path("Z:/usr/share/fonts/truetype/liberation") / liberation);
    if (const char* windows = std::getenv("WINDIR"); windows != nullptr && *windows != '\0') {
        candidates.push_back(std::filesystem::path(windows) / "Fonts" / arial);
    }
    candidates.push_back(std::filesystem::path("C:/Windows/Fonts") / arial);
#endif
    return candidates;
}

void draw_text(const target& to, const ELEMENT_STRING& string, const std::string& text)
{
    const PIXPOINT corner = string.header.position;
    // A copy, so the narrower clip applies to this string only and the caller's target keeps its
    // own.
    target box = to;
    box.clip_x0 = std::max(to.clip_x0, corner.x);
    box.clip_y0 = std::max(to.clip_y0, corner.y);
    box.clip_x1 = std::min(to.clip_x1, corner.x + std::max(0, string.box_width));
    box.clip_y1 = std::min(to.clip_y1, corner.y + std::max(0, string.box_height));
    // A box of no size, or one wholly outside the clip, ends here before any font is needed.
    if (box.clip_x0 >= box.clip_x1 || box.clip_y0 >= box.clip_y1) {
        return;
    }
    // A background of pure black means none: the pixels behind the text stay. The top byte is
    // ignored in this test and set to opaque for the fill.
    if ((string.background_colour & 0xffffff) != 0) {
        fill(box, box.clip_x0, box.clip_y0, box.clip_x1, box.clip_y1, 0xff000000u | string.background_colour);
    }
    // Comes after the fill, so an empty text still clears its box, and before font_for, so it
    // needs no font file.
    if (text.empty()) {
        return;
    }
    loaded_font& font = font_for(string.font_weight);
    const text_placement placement = place_text(string);
    const float scale = font.scale_for_em(placement.em_pixels);
    const double baseline_row = std::floor(placement.baseline);
    // The baseline splits into a whole row and a quarter step: 17.8 gives row 17 and step 3. The
    // fraction is cut down, not rounded, so the step stays below 4.
    const int shift_y = static_cast<int>((placement.baseline - baseline_row) * subpixel_steps);
    double pen = placement.left;
    int previous = 0;
    // Each byte is taken as the code point of the same number. Unsigned keeps bytes above 127 from
    // turning negative, so 0xB0 asks for the degree sign.
    for (unsigned char character : text) {
        const int glyph = font.glyph(character);
        // Glyph 0 is the font's missing glyph, so 0 stands both for no glyph yet and for one that
        // takes no kerning.
        if (previous != 0) {
            pen += scale * font.kerning(previous, glyph);
        }
        // Only the drawing position is cut to quarters. The pen keeps its fraction, so the error
        // does not add up along the text.
        const double pen_column = std::floor(pen);
        const int shift_x = static_cast<int>((pen - pen_column) * subpixel_steps);
        const glyph_image& image = font.rendered(glyph, scale, shift_x, shift_y);
        draw_coverage(box, image, static_cast<int32_t>(pen_column) + image.x0, static_cast<int32_t>(baseline_row) + image.y0,
                      string.text_colour & 0xffffff);
        pen += scale * font.advance(glyph);
        previous = glyph;
        // The pen has passed the clip's right edge, so the rest of the text is skipped.
        if (pen > box.clip_x1) {
            break;
        }
    }
}

}  // namespace render::detail
