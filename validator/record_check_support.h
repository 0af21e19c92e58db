#pragma once

// What the record checks share: the chain walked once the same way by each,
// a module loaded afresh per check, and the small formatting they all use.
#include "checks.h"
#include "gauge_module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace validator::records {

// No module of ours comes near this many elements or mouse records; a walk
// that gets this far is running through memory that is not a list.
constexpr size_t longest_walk = 256;

std::string hex(uint64_t value);

template <typename T>
bool all_zero(const T& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// The fields of a variable that the host fills in are untouched at load.
bool host_fields_zero(const MODULE_VAR& variable);

// The chain as far as it can be walked, and what stopped the walk.
struct chain_walk {
    std::vector<ELEMENT_HEADER*> elements;
    std::vector<std::string> problems;
};

chain_walk walk_chain(const GAUGEHDR& header);

// Each check loads the module on its own, so that what one check sees is
// never what an earlier one left behind.
template <typename Check>
check_result with_module(check_context& context, const char* name, Check check)
{
    standin::gauge_module module(context.module_file());
    findings found;
    check(module, found);
    return found.result(name);
}

}  // namespace validator::records
