#pragma once

// What the checks read from a gauge's draws: two draws compared bit for
// bit, texts past their buffers, and values no host can place.
#include "check_result.h"
#include "gauge_instance.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace validator {

// The first difference between two draws, or "" when they agree bit for bit.
std::string first_difference(const std::vector<standin::element_state>& expected,
                             const std::vector<standin::element_state>& seen,
                             const std::vector<ELEMENT_HEADER*>& chain);

// Fails for every text that ran past its buffer.
void report_overruns(const std::vector<standin::element_state>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                     uint32_t buffer_size, const std::string& when, findings& found);

// Collects where a gauge handed the host values that are not finite (or,
// for icons, not a frame it has), once per element and axis and kind of input.
class value_report {
public:
    void see(const std::vector<standin::element_state>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
             const std::string& inputs);
    void add_to(findings& found) const;

private:
    struct seen_values {
        std::string element;           // "element 1 (needle 0x1400)" and axis
        std::set<std::string> values;  // "nan", "inf", "frame 5 of 2"
        std::vector<std::string> inputs;
        size_t more_inputs = 0;
    };
    std::map<std::string, seen_values> by_element_;
};

}  // namespace validator
