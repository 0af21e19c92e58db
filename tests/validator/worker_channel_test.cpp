// Each worker's channels are its own. It reports to the validator apart from
// its output: whatever the module under test prints, even lines that read
// exactly like the worker's reports, is only text, and the verdict is what
// the module did. And no other worker holds a copy of them: a worker that
// crashes is seen to end at once, even while another one hangs.
#include "validator_run.h"

#include <gtest/gtest.h>

using namespace validator_test;

namespace {

// A crash message ends with what a sanitizer said, which names the process.
std::string without_crash_reason(const std::string& message)
{
    return message.substr(0, message.find(';'));
}

TEST(worker_channel, a_module_printing_forged_reports_gets_the_verdict_of_its_silent_twin)
{
    // broken_forged_report is broken_crash_on_nan printing a forged step and
    // forged passing results just before it crashes.
    const validator_run run = run_validator({"--json", "--seed", "7", "--only", "hostile.values,hostile.every_state",
                                             fixture("broken_crash_on_nan").string(),
                                             fixture("broken_forged_report").string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    const nlohmann::json& modules = run.report["modules"];
    ASSERT_EQ(modules.size(), 2u) << run.output;
    const nlohmann::json& silent = modules[0]["checks"];
    const nlohmann::json& forging = modules[1]["checks"];
    EXPECT_EQ(modules[1]["passed"], false);
    ASSERT_EQ(forging.size(), silent.size()) << run.output;
    for (size_t i = 0; i < silent.size(); ++i) {
        SCOPED_TRACE(silent[i]["name"].get<std::string>());
        EXPECT_EQ(forging[i]["name"], silent[i]["name"]);
        EXPECT_EQ(forging[i]["status"], silent[i]["status"]);
        EXPECT_EQ(without_crash_reason(forging[i]["message"]), without_crash_reason(silent[i]["message"]));
        EXPECT_EQ(forging[i]["notes"], silent[i]["notes"]);
    }
    const nlohmann::json* values = find_check(run.report, "broken_forged_report", "hostile.values");
    ASSERT_NE(values, nullptr) << run.output;
    EXPECT_EQ((*values)["status"], "fail");
    std::string message = (*values)["message"];
    EXPECT_NE(message.find("crashed the host"), std::string::npos) << message;
    EXPECT_NE(message.find("during: every token at nan"), std::string::npos) << message;
    EXPECT_EQ(run.output.find("made up"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("forged by the module"), std::string::npos) << run.output;
}

TEST(worker_channel, a_crash_beside_a_hanging_module_is_reported_as_a_crash)
{
    const validator_run run = run_validator({"--json", "--jobs", "3", "--timeout", "5", "--only", "hostile.values",
                                             fixture("broken_hang_on_infinity").string(),
                                             fixture("broken_crash_on_nan").string(),
                                             fixture("broken_faulting_callbacks").string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"broken_hang_on_infinity", "did not finish within 5 s"},
        {"broken_crash_on_nan", "crashed the host"},
        {"broken_faulting_callbacks", "crashed the host"},
    };
    for (const auto& [module, said] : expected) {
        const nlohmann::json* values = find_check(run.report, module, "hostile.values");
        ASSERT_NE(values, nullptr) << module << ": " << run.output;
        EXPECT_EQ((*values)["status"], "fail") << module;
        std::string message = (*values)["message"];
        EXPECT_NE(message.find(said), std::string::npos) << module << ": " << message;
    }
}

}  // namespace
