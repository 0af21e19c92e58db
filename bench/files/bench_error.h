#pragma once

#include <stdexcept>

namespace bench {

// Everything the bench refuses: a file it cannot read, a panel line or a
// scenario entry it cannot use, a gauge it cannot find. The message names the
// file (and line or JSON path) and what was expected; the program prints it
// and exits with a non-zero status.
struct bench_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace bench
