#pragma once

// The host variables the instruments read, with the range each normally
// moves in and the values at which an instrument changes behaviour; the
// hostile walks spend most of their steps there. Tokens not listed get
// a range from the records (calibration tables, strip ranges).
#include <cstdint>
#include <vector>

namespace validator {

struct variable_range {
    int32_t token;
    double low;
    double high;
    std::vector<double> notable;  // edges the instruments test exactly
};

const variable_range* known_variable(int32_t token);

// The special values every token is set to: not-a-number, both
// infinities, negative zero, subnormals, +-1e308, -1 and 0.
const std::vector<double>& hostile_values();

}  // namespace validator
