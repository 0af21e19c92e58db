#pragma once

#include <cstddef>
#include <string>

namespace validator {

// The shortest text that reads back as the same double: "nan", "-inf",
// "-0", "1e+308", "0.1".
std::string format_double(double value);

// "1 needle", "3 needles": the count and the word, plural unless it is 1.
std::string count_text(size_t count, const std::string& singular, const std::string& plural = "");

}  // namespace validator
