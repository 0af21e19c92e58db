#pragma once

// Values given on the command line: "--set vertical_speed=1500" or
// "--set 65=1500" (a host variable by catalogue name or token) and
// "--named collextive=1" (a named variable, written as another party would).

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

struct variable_assignment {
    int32_t token = 0;
    double value = 0;  // "nan", "inf" and "-inf" are accepted as well
};

struct named_assignment {
    std::string name;
    uint32_t value = 0;
};

// Throw bench_error "--set 65x=1: expected ..." for a malformed assignment.
variable_assignment parse_variable_assignment(std::string_view text);
named_assignment parse_named_assignment(std::string_view text);

}  // namespace bench
