#pragma once

// inspect: everything a module declares, read from the module itself.

#include <string>

namespace bench {

struct inspect_options {
    std::string target;  // a module name or a module file
    std::string gauges_folder;
    bool json = false;
};

int inspect_command(const inspect_options& options);

}  // namespace bench
