// Every built module drawn through the stand-in host from its own bitmaps.
#include "gauge_renderer.h"
#include "module_folders.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class module_drawing : public ::testing::TestWithParam<module_catalogue::module> {};

TEST_P(module_drawing, the_gauge_is_drawn_the_size_of_its_root_bitmap)
{
    const module_catalogue::module& table = GetParam();
    // The host is one shared object, so it is reset before the module loads and a case does not
    // start from an earlier one's state.
    standin::panel_host::get().reset();
    test_support::scratch_directory scratch;
    test_support::running_gauge running(test_support::module_file(table.gauge));
    const auto bitmaps = render::module_bitmaps(running.module, module_catalogue::bitmap_folder(table.gauge));
    for (int frame = 0; frame < 3; ++frame) {
        running.gauge.update();
        running.gauge.draw();
    }
    // Element 0 is the root. The assertion ends the test before a missing bitmap could be
    // dereferenced below.
    const render::bitmap* root = bitmaps->find(running.gauge.element(0).bitmap_id);
    ASSERT_NE(root, nullptr);
    const render::picture drawn = render::draw_gauge(running.gauge, *bitmaps);
    EXPECT_EQ(drawn.width, root->width);
    EXPECT_EQ(drawn.height, root->height);
    // A new painter has no earlier picture to keep, so draw_changed must paint everything and
    // match draw_gauge pixel for pixel.
    render::gauge_painter painter;
    EXPECT_EQ(painter.draw_changed(running.gauge.elements(), *bitmaps).pixels, drawn.pixels);
    EXPECT_NO_THROW(render::write_png(drawn, scratch.path() / (std::string(table.gauge) + ".png")));
    running.gauge.kill();
}

// Names each case after its gauge, which must therefore be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(built_modules, module_drawing, ::testing::ValuesIn(module_catalogue::modules),
                         [](const auto& tested) { return std::string(tested.param.gauge); });

}  // namespace
