#pragma once

// Runs the validator program of this build tree as a user would and
// collects what it printed and how it ended.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace validator_test {

struct validator_run {
    int exit_code = -1;
    std::string output;   // stdout and stderr together
    nlohmann::json report;  // the JSON report, when --json was given and it parsed
};

validator_run run_validator(const std::vector<std::string>& arguments);
validator_run run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);
std::filesystem::path validator_program_file();

// The check of one module in a JSON report, or null.
const nlohmann::json* find_check(const nlohmann::json& report, const std::string& module_stem,
                                 const std::string& check);

std::filesystem::path fixture(const std::string& name);
std::vector<std::string> built_module_files();

}  // namespace validator_test
