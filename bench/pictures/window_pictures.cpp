/*
 * Makes the pictures a panel window needs beyond its drawn gauges. One path recolours a bitmap
 * pixel by pixel at its own size and then scales the result. The other fills a box, draws its
 * frame and hatch over the fill, and writes two short lines of text last, so they lie on top.
 */
#include "window_pictures.h"

#include "message_text.h"
#include "panel_picture.h"

#include "composition.h"
#include "text.h"

#include <algorithm>

namespace bench {

render::picture background_picture(const render::bitmap& image, int width, int height, uint32_t window_colour)
{
    // Black is replaced before scaling, while pixels still hold the bitmap's exact values.
    render::picture straight{image.width, image.height, std::vector<uint32_t>(image.pixels.size())};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The top byte is dropped before the test: 0x00102030 becomes opaque 0xFF102030, and
        // 0xFF000000 counts as black.
        uint32_t colour = image.pixels[i] & 0xFFFFFF;
        straight.pixels[i] = colour == 0 ? window_colour : 0xFF000000u | colour;
    }
    return scale_picture(straight, width, height);
}

render::picture placeholder_picture(int width, int height, const std::string& label, const std::string& reason)
{
    render::picture box{width, height, std::vector<uint32_t>(pixel_count(width, height), 0xE0301818u)};
    // A frame two pixels wide and a diagonal hatch, so it never passes for a gauge.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            bool hatch = (x + y) % 16 == 0;
            if (frame) {
                box.pixels[static_cast<size_t>(y) * width + x] = 0xFFE0A040u;
            } else if (hatch) {
                box.pixels[static_cast<size_t>(y) * width + x] = 0xE0603020u;
            }
        }
    }
    // A sixth of the height, kept from 8 to 18: height 60 gives 10, 30 gives 8, 200 gives 18.
    int line_height = std::clamp(height / 6, 8, 18);
    render::detail::target to = render::detail::target::whole(box);
    auto write = [&](const std::string& text, int row, uint32_t colour) {
        ELEMENT_STRING string{};
        string.header.position = {4, row};
        string.box_width = std::max(0, width - 8);
        string.box_height = line_height;
        string.text_colour = colour;
        string.font_weight = 500;
        try {
            render::detail::draw_text(to, string, message_excerpt(text, 60));
        } catch (const std::exception&) {
            // No font on this machine: the box and the summary still say it.
        }
    };
    // Both lines must clear the frame: at height 24 they take rows 4 to 11 and 14 to 21, and the
    // frame starts at 22.
    if (height >= 2 * line_height + 8 && width > 16) {
        write(label, 4, 0xFFFFFF);
        write(reason, 6 + line_height, 0xF0C080);
    }
    return box;
}

}  // namespace bench
