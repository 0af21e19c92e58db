#pragma once

#include <stdexcept>

namespace standin {

// Everything the stand-in host refuses: a module it cannot load, a record it
// cannot use. The message names the file and what was expected.
struct host_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace standin
