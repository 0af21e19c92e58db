/*
 * Gives the artwork tests a module's catalogue entry, its declared bitmap shapes and the module
 * loaded with its bitmaps, and turns an unknown gauge or bitmap id into an exception naming it.
 */
#include "artwork_support.h"

#include <cstdio>
#include <stdexcept>

namespace artwork_test {

const artwork_module& module_entry(const std::string& gauge)
{
    const artwork_module* entry = module_catalogue::find(gauge);
    if (entry == nullptr) {
        throw std::runtime_error("no module " + gauge + " in this build");
    }
    return *entry;
}

std::map<int32_t, size_and_depth> bitmap_table(const artwork_module& entry)
{
    std::map<int32_t, size_and_depth> table;
    for (const module_catalogue::bitmap& bitmap : entry.bitmaps) {
        // Should an id be listed twice, the later entry replaces the earlier.
        table[bitmap.id] = size_and_depth{bitmap.width, bitmap.height, bitmap.depth};
    }
    return table;
}

// Members are initialised in the order the struct declares them; chain and bitmaps read module, so
// it must stay declared before both.
loaded_gauge::loaded_gauge(const std::string& gauge)
    : name(gauge), module(test_support::module_file(gauge)), chain(standin::element_chain(module.header())),
      bitmaps(render::module_bitmaps(module, module_catalogue::bitmap_folder(gauge)))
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
