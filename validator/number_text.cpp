/*
 * Words numbers for messages: nan, infinity and zero get fixed spellings that keep the sign, other
 * doubles are printed and read back until they match.
 */
#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace validator {

std::string format_double(double value)
{
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0.0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char text[40];
    // 17 significant digits identify every double, so the last try holds; 0.1 already reads back
    // at 6.
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string count_text(size_t count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural.empty() ? singular + "s" : plural);
}

}  // namespace validator
