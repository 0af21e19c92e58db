// Every module this tree builds passes every check, and the reports a CI
// reads (JSON, JUnit, the closing count line) are whole.
#include "checks.h"
#include "test_support.h"
#include "validator_run.h"

#include <fstream>
#include <regex>
#include <sstream>

using namespace validator_test;

namespace {

class real_modules : public test_support::host_test {};

TEST_F(real_modules, every_built_module_passes_and_the_junit_report_lists_them)
{
    std::vector<std::string> files = built_module_files();
    // With no files the comparisons below would hold trivially, so an empty list is a failure.
    ASSERT_FALSE(files.empty());
    std::filesystem::path junit = scratch.path() / "validate.xml";
    std::vector<std::string> arguments = {"--json", "--seed", "11", "--junit", junit.string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    validator_run run = run_validator(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(run.report["seed"], 11);
    EXPECT_EQ(run.report["summary"]["failed"], 0);
    // One entry for each file, so a module that was silently dropped is noticed.
    ASSERT_EQ(run.report["modules"].size(), files.size());
    for (const auto& module : run.report["modules"]) {
        for (const auto& check : module["checks"]) {
            // Warnings and skipped checks are allowed, as some checks do not apply to every build.
            EXPECT_NE(check["status"], "fail") << module["file"] << ": " << check.dump(2);
        }
    }
    std::ifstream in(junit);
    ASSERT_TRUE(in) << "the JUnit report is written";
    std::stringstream xml;
    xml << in.rdbuf();
    std::string text = xml.str();
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    size_t suites = 0;
    // The space after the name keeps the enclosing <testsuites> element out of the count.
    for (size_t at = text.find("<testsuite "); at != std::string::npos; at = text.find("<testsuite ", at + 1)) {
        ++suites;
    }
    EXPECT_EQ(suites, files.size());
    EXPECT_EQ(text.find("<failure"), std::string::npos);
    // The closing tag comes last, so finding it shows that the report was not cut short.
    EXPECT_NE(text.find("</testsuites>"), std::string::npos) << "the report is complete";
}

TEST_F(real_modules, text_report_has_a_line_per_check_and_a_closing_count)
{
    validator_run run = run_validator({"--seed", "3", test_support::module_file("ZEL2_VSI").string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_NE(lines.front().find("seed 3"), std::string::npos) << lines.front();
    // The pattern must match the whole line. It fixes the failures at 0 and leaves the other
    // counts open.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\d+ passed, 0 failed, \d+ warnings, \d+ skipped)")))
        << lines.back();
    size_t check_lines = 0;
    for (const std::string& line : lines) {
        // "fail" is left out of the accepted words, so a failed check would also make the count
        // below fall short.
        if (std::regex_search(line, std::regex(R"(^(pass|warning|skipped) +ZEL2_VSI\.gau +[a-z_]+\.[a-z_]+ )"))) {
            ++check_lines;
        }
    }
    // Taking the number from the validator's own list means a newly added check needs no change
    // here, but it must print its line.
    EXPECT_EQ(check_lines, validator::all_checks().size());
}

}  // namespace
