/*
 * Holds what the record checks share: hex text for messages, a test that the host's fields of a
 * variable are untouched, and a walk along a gauge's element chain. The walk follows the first
 * entry of each next list and puts irregularities into `problems` instead of throwing, so a caller
 * still gets the elements reached before it stopped.
 */
#include "record_check_support.h"

#include "loaded_module.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace validator::records {

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

bool host_fields_zero(const MODULE_VAR& variable)
{
    // -0.0 compares equal to 0.0, so signbit is needed to refuse it.
    return variable.host_kind == 0 && variable.value == 0.0 && !std::signbit(variable.value) &&
           variable.host_slot == nullptr;
}

chain_walk walk_chain(const GAUGEHDR& header)
{
    chain_walk walk;
    if (header.element_list == nullptr || header.element_list[0] == nullptr) {
        walk.problems.push_back("the gauge header's element list names no root element");
        return walk;
    }
    std::map<const ELEMENT_HEADER*, size_t> seen;
    ELEMENT_HEADER* element = header.element_list[0];
    while (element != nullptr) {
        size_t index = walk.elements.size();
        // If elements 0, 1 and 2 lead back to 0, index is 3 here and the message says that element
        // 2 leads back to element 0.
        auto earlier = seen.find(element);
        if (earlier != seen.end()) {
            walk.problems.push_back("element " + std::to_string(index - 1) + " leads back to element " +
                                    std::to_string(earlier->second) + ": the chain does not end");
            break;
        }
        if (index == longest_walk) {
            walk.problems.push_back("the chain runs past " + std::to_string(longest_walk) + " elements");
            break;
        }
        seen[element] = index;
        walk.elements.push_back(element);
        ELEMENT_HEADER** next = element->next_list;
        if (next == nullptr) {
            break;
        }
        if (next[0] == nullptr) {
            walk.problems.push_back(describe_element(element, index) +
                                    " has an empty next list; the last element has none (null)");
            break;
        }
        // A second entry is reported but does not stop the walk, which goes on along next[0].
        if (next[1] != nullptr) {
            walk.problems.push_back(describe_element(element, index) +
                                    "'s next list holds more than one element: the chain is a tree");
        }
        element = next[0];
    }
    return walk;
}

}  // namespace validator::records
