#pragma once

// The special values every token is set to: not-a-number, both
// infinities, negative zero, subnormals, +-1e308, -1 and 0.
#include <vector>

namespace validator {

const std::vector<double>& hostile_values();

}  // namespace validator
