#pragma once

// compare: two report folders, element values and pictures frame by frame.

#include <string>

namespace bench {

struct compare_options {
    std::string a;  // report folders (or a stored reference: a report folder)
    std::string b;
    std::string out = "out/compare";
    int tolerance = 2;  // channel levels a pixel may differ by and still count as the same
    bool force = false;
};

int compare_command(const compare_options& options);

}  // namespace bench
