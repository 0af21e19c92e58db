/*
 * Starts a program, gathers its output line by line, waits for it to end and picks the JSON report
 * out of the text. run_validator is run_program applied to this build's validator, and find_check
 * then searches the parsed report by module stem and check name. A run without a readable report
 * still returns its output and exit code, and find_check answers null for it.
 */
#include "validator_run.h"

#include "child_process.h"
#include "test_support.h"
#include "validator_program.h"

#include <chrono>

namespace validator_test {

std::filesystem::path validator_program_file()
{
    static const std::filesystem::path program = std::filesystem::absolute(validator_program);
    return program;
}

validator_run run_validator(const std::vector<std::string>& arguments)
{
    return run_program(validator_program_file(), arguments);
}

validator_run run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    validator_run run;
    validator::child_process child(program, arguments);
    std::string line;
    // One deadline covers the whole run and is not renewed for each line.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (child.read_line(line, deadline) == validator::child_process::read_status::line) {
        run.output += line + "\n";
    }
    int status = child.wait();
    if (!validator::child_process::exited_normally(status, run.exit_code)) {
        run.exit_code = -1;
    }
    // The report starts at the first line that opens with a brace, so text before it is allowed.
    // For "note\n{" the search gives 4, and stepping over the newline gives 5.
    size_t json_start = run.output.find("\n{");
    if (run.output.rfind("{", 0) == 0) {
        json_start = 0;
    } else if (json_start != std::string::npos) {
        ++json_start;
    }
    if (json_start != std::string::npos) {
        // With exceptions off, bad JSON yields a discarded value, which is_object() rejects in
        // find_check.
        run.report = nlohmann::json::parse(run.output.substr(json_start), nullptr, false);
    }
    return run;
}

// The pointer leads into report and is valid only while report lives unchanged.
const nlohmann::json* find_check(const nlohmann::json& report, const std::string& module_stem,
                                 const std::string& check)
{
    if (!report.is_object() || !report.contains("modules")) {
        return nullptr;
    }
    for (const auto& module : report["modules"]) {
        if (std::filesystem::path(module["file"].get<std::string>()).stem() != module_stem) {
            continue;
        }
        for (const auto& result : module["checks"]) {
            if (result["name"] == check) {
                return &result;
            }
        }
    }
    return nullptr;
}

std::filesystem::path fixture(const std::string& name)
{
    return test_support::fixture_file(name);
}

std::vector<std::string> built_module_files()
{
    std::vector<std::string> files;
    for (const std::string& name : test_support::built_gauges()) {
        files.push_back(test_support::module_file(name).string());
    }
    return files;
}

}  // namespace validator_test
