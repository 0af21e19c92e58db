#pragma once

// serve: the live workbench, a panel served to a browser on 127.0.0.1.

#include <string>
#include <vector>

namespace bench {

// The live workbench: a panel served to a browser on 127.0.0.1.
struct serve_options {
    std::string target;    // as render's; empty: the built-in panel
    std::string panel;     // --panel FILE, the same as a .cfg target
    std::string scenario;  // loaded at the start; empty: none, the panel plays
    std::string gauges_folder;
    int port = 8737;       // 0: a free one
    bool strict = false;            // a module that cannot be loaded ends serve, no placeholder
    std::vector<std::string> skip;  // module or gauge names drawn as placeholders, not loaded
    std::string responses = "default";  // --responses: a file, "default" or "none"
};

int serve_command(const serve_options& options);

}  // namespace bench
