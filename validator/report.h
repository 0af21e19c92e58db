#pragma once

// The validator's reports: one line per check for people, JSON, and JUnit
// XML for CI.
#include "check_result.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace validator {

struct module_report {
    std::string file;  // as given on the command line
    std::vector<check_result> checks;
};

struct report_totals {
    int passed = 0;
    int failed = 0;
    int warnings = 0;
    int skipped = 0;
};

report_totals count(const std::vector<module_report>& modules);
std::string closing_line(const report_totals& totals);  // "N passed, N failed, N warnings, N skipped"

void print_text(std::ostream& out, const std::vector<module_report>& modules);
nlohmann::json to_json(const std::vector<module_report>& modules, uint64_t seed);
std::string to_junit(const std::vector<module_report>& modules, uint64_t seed);

nlohmann::json result_to_json(const check_result& result);
check_result result_from_json(const nlohmann::json& json);

}  // namespace validator
