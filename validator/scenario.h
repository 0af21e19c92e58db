#pragma once

// Building blocks the lifecycle and hostile checks share: a clean host,
// a traced module load, variables set in bulk, draws compared, and the
// faults and values a draw shows.
#include "check_result.h"
#include "validation_host.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace validator {

// Empties the host's stores, the call log and the loader trace.
void fresh_host();

// Loads a module and, in the win32 build, traces its loader calls.
std::unique_ptr<loaded_module> load_traced(const std::filesystem::path& file);

void set_variables(const std::vector<int32_t>& tokens, double value);

// The first difference between two draws, or "" when they agree bit for bit.
std::string first_difference(const std::vector<element_observation>& expected,
                             const std::vector<element_observation>& seen, const std::vector<ELEMENT_HEADER*>& chain);

// Fails for every text that ran past its buffer.
void report_overruns(const std::vector<element_observation>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                     uint32_t buffer_size, const std::string& when, findings& found);

// Collects where a gauge handed the host values that are not finite (or,
// for icons, not a frame it has), once per element and axis and kind of input.
class value_report {
public:
    void see(const std::vector<element_observation>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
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

// What a kill must leave behind: names withdrawn, the sound library
// released, the panel table untouched.
void check_after_kill(loaded_module& loaded, const std::string& when, findings& found);

// Faults in the loader trace: stale handles, other libraries, loads not
// given back. Empty when the trace is not available.
void check_loader_trace(findings& found);

std::string sound_state();  // "mapped 1, unmapped 0, TerminateSounds 1" from the ledger

}  // namespace validator
