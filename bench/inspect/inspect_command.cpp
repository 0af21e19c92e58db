/*
 * Turns a target into one module file, has inspect_module read it on the host, and prints the
 * declarations to standard output as indented JSON or as text. Failures leave as bench_error, host
 * errors included, so a return always means success.
 */
#include "inspect_command.h"

#include "bench_error.h"
#include "host_error.h"
#include "input_checks.h"
#include "module_declarations.h"
#include "module_lookup.h"
#include "program_paths.h"
#include "target_layout.h"

#include <iostream>

namespace bench {

using json = nlohmann::json;

int inspect_command(const inspect_options& options)
{
    if (ends_with_folded(options.target, ".cfg")) {
        throw bench_error("inspect " + options.target + ": expected a module name or a module file (.gau), not a panel");
    }
    panel_layout layout = target_layout(options.target);
    // A module target is taken as a layout whose first window holds the gauge in question; only
    // that one is used.
    const panel_gauge& placement = layout.windows.front().gauges.front();
    // A path in the layout wins; otherwise the name plus ".gau" is looked for in the gauges
    // folder.
    std::filesystem::path file = !placement.module_path.empty()
                                     ? std::filesystem::path(placement.module_path)
                                     : gauges_folder_of(options.gauges_folder) / (placement.module_name + ".gau");
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) {
        // The lookup runs only for its explanation of what is wrong, not to find another file to
        // load.
        module_file::module_lookup found =
            module_file::find_module(placement.module_path.empty() ? placement.module_name : placement.module_path,
                                   gauges_folder_of(options.gauges_folder));
        throw bench_error("inspect " + found.problem);
    }
    json declarations;
    try {
        declarations = inspect_module(file, native_bitmap_folder(placement.module_name));
    } catch (const standin::host_error& error) {
        throw bench_error("inspect " + options.target + ": " + error.what());
    }
    if (options.json) {
        std::cout << declarations.dump(2) << "\n";
    } else {
        print_declarations(std::cout, declarations);
    }
    return 0;
}

}  // namespace bench
