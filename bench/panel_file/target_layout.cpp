/*
 * Turns the text a command was given as its target into a panel layout by testing it in a fixed
 * order: empty, panel file, module path, module name. The order decides the result: a name ending
 * in .cfg is read as a panel before the module path test sees it. Relative module paths stay as
 * given unless the caller asks for the resolved variant.
 */
#include "target_layout.h"

#include "module_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace bench {

bool ends_with_folded(const std::string& text, const std::string& suffix)
{
    // The lengths must be compared first, because the backward comparison below stops only at the
    // start of the suffix.
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

panel_layout target_layout(const std::string& target, const panel_layout_options& layout_options)
{
    if (target.empty()) {
        return default_panel_layout();
    }
    if (ends_with_folded(target, ".cfg")) {
        return read_panel_layout_file(target, layout_options);
    }
    // Looked up as every command looks a module up: a name ("ZEL2_VSI",
    // "ZEL2_VSI.gau") in the gauges folder, a path as it is.
    std::error_code error;
    // A bare "X.gau" counts as a path only if such a file exists from the current folder;
    // otherwise its four-character extension is cut and "X" is looked up.
    bool is_path = module_file::names_a_module_path(target) ||
                   (ends_with_folded(target, ".gau") && std::filesystem::is_regular_file(target, error));
    if (is_path) {
        return single_module_layout(std::filesystem::path(target).stem().string(), target);
    }
    if (ends_with_folded(target, ".gau")) {
        return single_module_layout(target.substr(0, target.size() - 4), "");
    }
    return single_module_layout(target, "");
}

panel_layout resolved_target_layout(const std::string& target, const panel_layout_options& layout_options)
{
    panel_layout layout = target_layout(target, layout_options);
    for (panel_window& window : layout.windows) {
        for (panel_gauge& gauge : window.gauges) {
            // An empty path means lookup by name, so it has to stay empty.
            if (!gauge.module_path.empty()) {
                gauge.module_path = std::filesystem::absolute(gauge.module_path).string();
            }
        }
    }
    return layout;
}

}  // namespace bench
