// The command line: check selection, reproducible seeds, clear errors.
#include "checks.h"
#include "test_support.h"
#include "validator_run.h"

using namespace validator_test;

namespace {

// Keeps the path of one module that the tests pass to the validator as a valid input, so the
// outcome depends on the other arguments.
class command_line : public test_support::host_test {
protected:
    std::string vsi = test_support::module_file("ZEL2_VSI").string();
};

// Reads the first module only and keeps the order of the report. Callers pass a single module and
// should make sure that the report is an object first.
std::vector<std::string> check_names(const nlohmann::json& report)
{
    std::vector<std::string> names;
    for (const auto& check : report["modules"][0]["checks"]) {
        names.push_back(check["name"]);
    }
    return names;
}

TEST_F(command_line, only_and_skip_select_by_name_and_group)
{
    // A bare group name such as pe selects all checks under it, and --skip then takes pe.version
    // out again. The result follows the validator's own order, not the command line's: the pe
    // checks come first although records.header is named first.
    validator_run run = run_validator({"--json", "--only", "records.header,pe", "--skip", "pe.version", vsi});
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(check_names(run.report), (std::vector<std::string>{"pe.format", "pe.exports", "pe.imports",
                                                                  "pe.bitmaps", "pe.unused_resources",
                                                                  "records.header"}));
    // An asterisk stands for any run of characters, and one check name contains "sound".
    run = run_validator({"--json", "--only", "*sound*", vsi});
    EXPECT_EQ(check_names(run.report), (std::vector<std::string>{"lifecycle.sound_library"}));
}

TEST_F(command_line, a_seed_reproduces_the_walk_and_is_reported)
{
    // The fixture has to fail this check: the random walk must come upon something for the two
    // runs to be compared. Equal messages and notes then show that both took the same path.
    std::vector<std::string> arguments = {"--json", "--seed", "5", "--only", "hostile.random_walk",
                                          fixture("broken_walk_overrun").string()};
    validator_run first = run_validator(arguments);
    validator_run second = run_validator(arguments);
    ASSERT_TRUE(first.report.is_object()) << first.output;
    EXPECT_EQ(first.report["seed"], 5);
    const nlohmann::json* a = find_check(first.report, "broken_walk_overrun", "hostile.random_walk");
    const nlohmann::json* b = find_check(second.report, "broken_walk_overrun", "hostile.random_walk");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ((*a)["status"], "fail");
    EXPECT_EQ((*a)["message"], (*b)["message"]) << "the same seed finds the fault at the same step";
    EXPECT_EQ((*a)["notes"], (*b)["notes"]);
}

TEST_F(command_line, list_names_every_check)
{
    validator_run run = run_validator({"--list"});
    EXPECT_EQ(run.exit_code, 0);
    // The expected names come from the validator's own table, so a newly added check is covered
    // without a change here.
    for (const validator::check_definition& check : validator::all_checks()) {
        EXPECT_NE(run.output.find(check.name), std::string::npos) << check.name;
    }
}

struct usage_error {
    std::vector<std::string> arguments;
    const char* said;
};

TEST_F(command_line, usage_errors_exit_with_2_and_say_what_is_wrong)
{
    // Built inside the test because the rows use the module path and the scratch folder. In the
    // fourth row both names are valid, but skipping the pe group removes the one check that was
    // selected.
    const std::vector<usage_error> cases = {
        {{"--only", "records.nonesuch", vsi}, "no check is named \"records.nonesuch\""},
        {{(scratch.path() / "missing.gau").string()}, "missing.gau: no such module file"},
        {{}, "no module files given"},
        {{"--only", "pe.format", "--skip", "pe", vsi}, "leave no check to run"},
        {{"--timeout", "0", vsi}, "timeout"},
    };
    for (const usage_error& error : cases) {
        validator_run run = run_validator(error.arguments);
        EXPECT_EQ(run.exit_code, 2) << run.output;
        EXPECT_NE(run.output.find(error.said), std::string::npos) << run.output;
    }
}

TEST_F(command_line, a_junit_report_that_cannot_be_written_leaves_nothing_behind)
{
    // The folder in the middle does not exist, so the report cannot be opened for writing. The
    // last two expectations show that the validator does not create the folder and leaves no
    // partial file.
    std::filesystem::path target = scratch.path() / "no_such_folder" / "validate.xml";
    validator_run run = run_validator({"--junit", target.string(), "--only", "records.header", vsi});
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find("cannot be written"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
}

#if defined(_WIN32)
// The bench keeps a GaugeSound.dll beside its program, the first place
// LoadLibraryA looks: the sound checks must still see the library absent.
TEST_F(command_line, a_sound_library_beside_the_program_does_not_hide_the_absent_case)
{
    std::filesystem::path program = scratch.path() / "gauge-validate.exe";
    // The program is copied into the scratch folder so that the library placed there lies beside
    // it, without touching the folder of the built program.
    std::filesystem::copy_file(validator_program_file(), program);
    scratch.place_sound_library();
    validator_run run = run_program(program, {"--json", "--only", "lifecycle.sound_library,lifecycle.idle_load", vsi});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const nlohmann::json* sound = find_check(run.report, "ZEL2_VSI", "lifecycle.sound_library");
    ASSERT_NE(sound, nullptr) << run.output;
    EXPECT_EQ((*sound)["status"], "pass") << sound->dump(2);
}
#endif

}  // namespace
