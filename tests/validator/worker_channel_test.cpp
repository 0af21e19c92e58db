// The worker reports to the validator on a channel of its own: whatever the
// module under test prints, even lines that read exactly like the worker's
// reports, is only text, and the verdict is what the module did.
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

}  // namespace
