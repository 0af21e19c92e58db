// gauge-art: draws the bitmaps of the gauge modules.
//
//   gauge-art draw --module ZEL2_VSI.gau --id 0x1300 --output 0x1300.bmp
//                  [--width 124] [--height 124] [--depth 16] [--caption "Thrust left"]
//   gauge-art preview --input 0x1300.bmp --output face.png [--scale 2]
//
// The module is loaded as the host loads it, so that the art is placed from
// the module's own element chain, calibration tables, ranges and mouse list.
// Its bitmap table, painter and face caption are the module catalogue's;
// --width, --height, --depth and --caption stand in for the drawn bitmap's
// by hand.

#include "art_catalogue.h"
#include "art_error.h"
#include "bitmap_file.h"
#include "dial_kit.h"
#include "host_error.h"
#include "module_catalogue.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

namespace {

void draw(const std::string& module, const art::shape_choice& shape, const std::string& id_text, const std::string& output,
          const std::optional<std::string>& caption)
{
    const int32_t id = art::parse_bitmap_id(id_text);
    const art::gauge_tables gauge(module, id, shape);
    const module_catalogue::module* entry = module_catalogue::find(gauge.gauge_name());
    const std::string face_caption = caption ? *caption : (entry != nullptr ? entry->caption : "");
    const art::art_request request{gauge, id, gauge.shape(id), face_caption};
    art::write_file_whole(output, art::draw_bitmap(request));
}

// The bitmap laid over the panel's grey, transparent pixels showing it, for
// looking at the art outside a gauge.
void enlarge_png(const std::string& input, const std::string& output, int scale)
{
    cairo_surface_t* source = cairo_image_surface_create_from_png(input.c_str());
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        throw art::art_error(input + ": cannot read this PNG");
    }
    art::canvas picture(cairo_image_surface_get_width(source) * scale, cairo_image_surface_get_height(source) * scale);
    cairo_t* cr = picture.cr();
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(source);
    picture.write_png(output.c_str());
}

void preview(const std::string& input, const std::string& output, int scale)
{
    if (input.size() > 4 && input.substr(input.size() - 4) == ".png") {
        enlarge_png(input, output, scale);
        return;
    }
    const art::flat_image image = art::decode_bmp(art::read_file(input));
    art::canvas picture(image.width * scale, image.height * scale);
    cairo_t* cr = picture.cr();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            art::rgb8 p = image.at(x, y);
            const bool clear = p == art::transparent;
            if (clear) {
                p = ((x / 4 + y / 4) % 2) ? art::rgb8{70, 20, 70} : art::rgb8{90, 30, 90};
            }
            cairo_set_source_rgb(cr, p.r / 255.0, p.g / 255.0, p.b / 255.0);
            cairo_rectangle(cr, x * scale, y * scale, scale, scale);
            cairo_fill(cr);
        }
    }
    picture.write_png(output.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Draws the bitmaps of the gauge modules"};
    app.require_subcommand(1);

    std::string module, id, output, input;
    art::shape_choice shape;
    std::optional<std::string> caption;
    int scale = 1;
    CLI::App* draw_command = app.add_subcommand("draw", "draw one bitmap of a module as a BMP file");
    draw_command->add_option("--module", module, "the built module file (.gau)")->required();
    draw_command->add_option("--id", id, "the bitmap to draw, like 0x1300")->required();
    draw_command->add_option("--width", shape.width, "the bitmap's width in pixels, instead of the catalogue's");
    draw_command->add_option("--height", shape.height, "the bitmap's height in pixels, instead of the catalogue's");
    draw_command->add_option("--depth", shape.depth, "the bitmap's bits per pixel (8, 16 or 24), instead of the catalogue's");
    draw_command->add_option("--output", output, "the BMP file to write")->required();
    draw_command->add_option("--caption", caption, "the face's caption, instead of the catalogue's");

    CLI::App* preview_command = app.add_subcommand("preview", "a BMP as a PNG over a checkered background, or a PNG enlarged");
    preview_command->add_option("--input", input, "the BMP file")->required();
    preview_command->add_option("--output", output, "the PNG file to write")->required();
    preview_command->add_option("--scale", scale, "pixels per bitmap pixel")->check(CLI::Range(1, 16));

    CLI11_PARSE(app, argc, argv);
    int status = 0;
    try {
        if (draw_command->parsed()) {
            draw(module, shape, id, output, caption);
        } else {
            preview(input, output, scale);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gauge-art: %s%s%s\n", output.empty() ? "" : output.c_str(), output.empty() ? "" : ": ",
                     error.what());
        status = 1;
    }
    art::release_fonts();
    return status;
}
