#pragma once

// What the artwork tests share: each module loaded with its bitmaps as the
// renderer reads them (resources in the win32 build, the build's BMP files
// natively), and small pixel helpers.

#include "gauge_geometry.h"
#include "gauge_renderer.h"
#include "module_folders.h"
#include "test_support.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace artwork_test {

// Each module of the tree as the module catalogue holds it.
using artwork_module = module_catalogue::module;
inline constexpr const auto& artwork_modules = module_catalogue::modules;

// The generator of this tree; empty in a cross build.
inline constexpr const char* gauge_art_program = GAUGE_ART_PROGRAM;

struct size_and_depth {
    int32_t width = 0, height = 0, depth = 0;
};

const artwork_module& module_entry(const std::string& gauge);
std::map<int32_t, size_and_depth> bitmap_table(const artwork_module& entry);

struct loaded_gauge {
    explicit loaded_gauge(const std::string& gauge);
    std::string name;
    standin::gauge_module module;
    std::vector<ELEMENT_HEADER*> chain;
    std::unique_ptr<render::bitmap_set> bitmaps;

    const render::bitmap& bitmap(int32_t id) const;
};

inline uint32_t pixel(const render::bitmap& b, int32_t x, int32_t y)
{
    return b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFFFFFF;
}
inline int red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int blue(uint32_t c) { return c & 0xFF; }
inline double luminance(uint32_t c) { return 0.299 * red(c) + 0.587 * green(c) + 0.114 * blue(c); }

constexpr uint32_t pure_black = 0x000000;
constexpr uint32_t near_black = 0x010101;

std::string hex(int32_t id);

}  // namespace artwork_test
