#pragma once

// Runs the checks of one module: in worker processes, so that a check that
// crashes or hangs fails alone, or (for debugging) in this process.
#include "report.h"
#include "validate_options.h"

#include <string>
#include <vector>

namespace validator {

// One check after another in workers; a check that crashes its worker or
// runs past the time limit fails, and a fresh worker takes the checks that
// remain. Results come in the order of `checks`.
module_report validate_module(const validate_options& given, const std::string& file,
                              const std::vector<std::string>& checks);

module_report validate_in_process(const validate_options& given, const std::string& file,
                                  const std::vector<std::string>& checks);

}  // namespace validator
