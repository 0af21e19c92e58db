#include "artwork_support.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace artwork_test {

const artwork_module& module_entry(const std::string& gauge)
{
    for (const artwork_module& entry : artwork_modules) {
        if (gauge == entry.gauge) {
            return entry;
        }
    }
    throw std::runtime_error("no module " + gauge + " in this build");
}

std::map<int32_t, size_and_depth> bitmap_table(const artwork_module& entry)
{
    std::map<int32_t, size_and_depth> table;
    std::stringstream in(entry.bitmaps);
    std::string item;
    while (std::getline(in, item, ',')) {
        unsigned id = 0;
        size_and_depth shape;
        if (std::sscanf(item.c_str(), "0x%x:%dx%d:%d", &id, &shape.width, &shape.height, &shape.depth) != 4) {
            throw std::runtime_error("bitmap table entry '" + item + "' is not <id>:<w>x<h>:<depth>");
        }
        table[static_cast<int32_t>(id)] = shape;
    }
    return table;
}

loaded_gauge::loaded_gauge(const std::string& gauge)
    : name(gauge), module(test_support::module_file(gauge)), chain(standin::element_chain(module.header())),
      bitmaps(render::module_bitmaps(module, module_entry(gauge).folder))
{
}

const render::bitmap& loaded_gauge::bitmap(int32_t id) const
{
    const render::bitmap* found = bitmaps->find(id);
    if (found == nullptr) {
        throw std::runtime_error(name + " carries no bitmap " + hex(id));
    }
    return *found;
}

std::string hex(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

}  // namespace artwork_test
