/*
 * Draws on a Cairo ARGB32 surface and reduces it to opaque or transparent pixels, with the fonts
 * and text placement the drawing needs. The text functions work with whatever font the context
 * holds, so select_font comes before them; its first call loads the shared fonts. After the
 * drawing, flatten reads the surface's memory without changing it. release_fonts ends the fonts'
 * life, and a later select_font loads them again.
 */
#include "canvas.h"

#include "art_error.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

namespace art {
namespace {

// Liberation Sans: metrics of the face the host draws the gauges' strings in.
constexpr std::array font_files = {
    "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
    "LiberationSans-BoldItalic.ttf", "LiberationSansNarrow-Bold.ttf",
};
// Searched in this order for each font file; the first folder that has it wins.
constexpr std::array font_folders = {
    "/usr/share/fonts/truetype/liberation",
    "/usr/share/fonts/truetype/liberation2",
    "/usr/local/share/fonts/truetype/liberation",
};

struct font_library {
    FT_Library library = nullptr;
    std::array<FT_Face, font_files.size()> faces{};
    // cairo_faces[i] wraps faces[i], and both follow the order of font_files. select_font indexes
    // them by font_style, so the enum and the file list must keep the same order.
    std::array<cairo_font_face_t*, font_files.size()> cairo_faces{};
    cairo_font_options_t* options = nullptr;

    void open()
    {
        // select_font comes through here on each call, so an open library returns at once.
        if (library != nullptr) {
            return;
        }
        if (FT_Init_FreeType(&library) != 0) {
            throw art_error("FreeType could not be started");
        }
        for (size_t i = 0; i < font_files.size(); ++i) {
            std::string found;
            for (const char* folder : font_folders) {
                const std::filesystem::path file = std::filesystem::path(folder) / font_files[i];
                if (std::filesystem::exists(file)) {
                    found = file.string();
                    break;
                }
            }
            if (found.empty()) {
                throw art_error(std::string("font ") + font_files[i] + " not found in " + font_folders[0] +
                                " (Debian package fonts-liberation)");
            }
            if (FT_New_Face(library, found.c_str(), 0, &faces[i]) != 0) {
                throw art_error(found + ": FreeType cannot read this font");
            }
            // Cairo borrows the FreeType face and does not own it, so the face must outlive this
            // wrapper; close() relies on that order.
            cairo_faces[i] = cairo_ft_font_face_create_for_ft_face(faces[i], 0);
        }
        // Unhinted grey anti-aliasing: the same outlines at every size and
        // the same pixels on every machine.
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // Extents and advances stay fractional instead of being rounded to whole pixels, which the
        // centring sums depend on.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }

    // Tears down in reverse order of dependence: Cairo's wrappers, Cairo's caches, the FreeType
    // faces, then the library. Each pointer is nulled, so a second call does nothing and open()
    // can start afresh.
    void close()
    {
        for (auto*& face : cairo_faces) {
            if (face != nullptr) {
                cairo_font_face_destroy(face);
                face = nullptr;
            }
        }
        if (options != nullptr) {
            cairo_font_options_destroy(options);
            options = nullptr;
        }
        // Cairo's caches may still refer to the FreeType faces, so they are emptied before
        // FT_Done_Face. No canvas or other Cairo object may be in use by now.
        cairo_debug_reset_static_data();
        for (auto*& face : faces) {
            if (face != nullptr) {
                FT_Done_Face(face);
                face = nullptr;
            }
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
            library = nullptr;
        }
    }
};

font_library& fonts()
{
    static font_library library;
    return library;
}

// Clamps first, then rounds to nearest: 300 gives 255, -4 gives 0 and 127.5 gives 128.
uint8_t to_byte(double v)
{
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0), 255.0)));
}

}  // namespace

void set_colour(cairo_t* cr, colour c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

canvas::canvas(int32_t width, int32_t height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_))
{
    // Cairo reports failure, such as a negative width, through the surface's status and not by a
    // null pointer.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        throw art_error("Cairo cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " picture");
    }
}

// Takes over both handles and nulls the source's, so that only one destructor releases them.
canvas::canvas(canvas&& other) noexcept
    : width_(other.width_), height_(other.height_), surface_(other.surface_), cr_(other.cr_)
{
    other.surface_ = nullptr;
    other.cr_ = nullptr;
}

canvas::~canvas()
{
    if (cr_ != nullptr) {
        cairo_destroy(cr_);
    }
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

flat_image canvas::flatten(const flatten_rules& rules) const
{
    // Finishes pending drawing, so that the memory read below is up to date.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    flat_image image{width_, height_, std::vector<rgb8>(static_cast<size_t>(width_) * height_)};
    for (int32_t y = 0; y < height_; ++y) {
        // The stride counts bytes and may exceed width * 4, so the offset is taken before the
        // cast. Each pixel is a 32-bit word in native byte order, which makes the shifts below
        // right on any machine.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < width_; ++x) {
            const uint32_t argb = row[x];
            const uint32_t alpha = argb >> 24;
            rgb8 pixel = transparent;
            // The second test keeps undrawn pixels transparent even when min_alpha is 0.
            if (alpha >= rules.min_alpha && alpha > 0) {
                // Premultiplied: the art's share is already in the channels.
                const double rest = (255.0 - alpha) / 255.0;
                // Half-covered white with alpha 128 holds 128 per channel; over an underlay red of
                // 32 it becomes 128 + 127/255 * 32, about 143.9, stored as 144.
                pixel = {to_byte(((argb >> 16) & 0xFF) + rest * rules.underlay.r),
                         to_byte(((argb >> 8) & 0xFF) + rest * rules.underlay.g),
                         to_byte((argb & 0xFF) + rest * rules.underlay.b)};
                // Drawn black would read as undrawn, so it moves up one step.
                if (pixel == transparent) {
                    pixel = near_black;
                }
            }
            image.pixels[static_cast<size_t>(y) * width_ + x] = pixel;
        }
    }
    return image;
}

void canvas::write_png(const char* file) const
{
    cairo_surface_write_to_png(surface_, file);
}

void select_font(cairo_t* cr, font_style style, double size)
{
    font_library& library = fonts();
    library.open();
    cairo_set_font_face(cr, library.cairo_faces[static_cast<size_t>(style)]);
    cairo_set_font_options(cr, library.options);
    cairo_set_font_size(cr, size);
}

text_size measure(cairo_t* cr, std::string_view text)
{
    // A string_view need not end in a zero byte, which Cairo's text calls require, hence the copy.
    const std::string owned(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, owned.c_str(), &extents);
    return {extents.width, extents.height};
}

// Unlike the ink width from measure, this counts side bearings and trailing spaces, so it suits
// placing one run of text after another.
double advance(cairo_t* cr, std::string_view text)
{
    const std::string owned(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, owned.c_str(), &extents);
    return extents.x_advance;
}

void text_centred(cairo_t* cr, std::string_view text, double x, double y)
{
    const std::string owned(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, owned.c_str(), &extents);
    // The bearings lead from the pen to the ink's top left corner. With x_bearing 1, width 10,
    // y_bearing -12 and height 12, centring on (50, 50) puts the pen at (44, 56), and the ink
    // covers 45 to 55 across and 44 to 56 down.
    cairo_move_to(cr, x - extents.x_bearing - extents.width / 2, y - extents.y_bearing - extents.height / 2);
    cairo_show_text(cr, owned.c_str());
}

void text_on_baseline(cairo_t* cr, std::string_view text, double x, double baseline)
{
    const std::string owned(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, owned.c_str(), &extents);
    // Only x is corrected for the ink; y stays on the baseline, so words with and without
    // descenders line up.
    cairo_move_to(cr, x - extents.x_bearing - extents.width / 2, baseline);
    cairo_show_text(cr, owned.c_str());
}

// Call it once all canvases are gone, since close() resets Cairo's static data.
void release_fonts()
{
    fonts().close();
}

}  // namespace art
