#pragma once

#include <string>

namespace validator {

// The shortest text that reads back as the same double: "nan", "-inf",
// "-0", "1e+308", "0.1".
std::string format_double(double value);

}  // namespace validator
