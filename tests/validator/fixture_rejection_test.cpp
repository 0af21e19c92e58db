// Every broken fixture is rejected, and the check that rejects it names the
// fault. One validator run covers them all, as a user would start it.
#include "validator_run.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace validator_test;

namespace {

// Marks rows whose fault shows in the win32 build alone. Elsewhere names_the_fault either expects
// the check to be skipped or skips the test itself.
enum class builds { both, win32_only };

// One row ties a fixture to one check that must fail on it. A fixture may have several rows, as
// broken_missing_export has, and a row that leaves out the last field applies to both builds.
struct rejection {
    const char* fixture;
    const char* check;
    std::vector<const char*> phrases;  // each appears in the message or the notes
    builds where = builds::both;
};

// GoogleTest prints a failing test's parameter through this operator and finds it by the
// argument's type, so it has to stay in the same namespace as rejection. Without it the parameter
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const rejection& r)
{
    return out << r.fixture << " / " << r.check;
}

#if defined(_WIN32)
// A constant instead of an #if inside the test, so both branches are compiled on every platform.
constexpr bool win32 = true;
#else
constexpr bool win32 = false;
#endif

const std::vector<rejection>& rejections()
{
    // The phrases are parts of the validator's own wording, so a reworded message needs its row
    // changed too. Some depend on the arguments in SetUpTestSuite: "seed 7" appears because the
    // run is given that seed. The linkage and header rows mirror each other: 0x320 is 800, so each
    // fixture carries the number that is right for the other record.
    static const std::vector<rejection> all = {
        {"broken_not_a_dll", "pe.format", {"lack the DLL flag 0x2000"}, builds::win32_only},
        {"broken_missing_export", "pe.exports", {"does not export the data symbol ImportTable"}, builds::win32_only},
        {"broken_missing_export", "records.load", {"ImportTable is missing"}},
        {"broken_function_export", "pe.exports", {"exports the function 'fixture_debug_entry'"}, builds::win32_only},
        {"broken_extra_import", "pe.imports", {"imports USER32.dll"}, builds::win32_only},
        {"broken_missing_bitmap", "pe.bitmaps", {"bitmap 0x200", "is not among the module's resources"},
         builds::win32_only},
        {"broken_bitmap_language", "pe.bitmaps", {"bitmap 0x200", "language 1031, not 1033"}, builds::win32_only},
        {"broken_unused_bitmap", "pe.unused_resources", {"bitmap 0x300 belongs to no element"}, builds::win32_only},
        {"broken_version", "pe.version", {"2 version resources"}, builds::win32_only},
        {"broken_linkage", "records.linkage", {"link version is 0x320, expected 0x800"}},
        {"broken_import_table", "records.import_table", {"entry 2 is not all zero"}},
        {"broken_header", "records.header", {"version is 2048 (0x800), expected 800"}},
        {"broken_chain_cycle", "records.chain_walk", {"leads back to element 0", "does not end"}},
        {"broken_unknown_kind", "records.element_kinds", {"has the kind 3"}},
        {"broken_failure_list", "records.failure_lists", {"failure list starts with key 7"}},
        {"broken_draw_flags", "records.draw_flags", {"draw flags 0x80"}},
        {"broken_bitmap_id", "records.bitmap_ids", {"bitmap 0x100 is used by both"}},
        {"broken_needle_pivot", "records.bitmap_sizes", {"turns about (40, 2), outside its 12 x 4 bitmap"},
         builds::win32_only},
        {"broken_calibration", "records.calibration", {"point 3 has the value 90 after 180"}},
        {"broken_mouse_list", "records.mouse_list", {"has no mouse handler", "out of order"}},
        {"broken_kill_keeps_name", "lifecycle.normal_order", {"\"broken_word\" is still registered"}},
        {"broken_service_id", "lifecycle.ignored_services", {"service id 13", "called the host"}},
        {"broken_second_kill", "lifecycle.kill_and_create", {"after kill 2 the name \"broken_word\""}},
        {"broken_shared_state", "lifecycle.shared_instances", {"crashed", "after gauge 1 was killed"}},
        {"broken_panel_table_state", "lifecycle.two_modules", {"panel table was written", "share state"}},
        {"broken_kill_keeps_sound", "lifecycle.sound_library", {"present", "mapped 2, unmapped 1"}},
        {"broken_stale_sound_handle", "lifecycle.sound_library",
         {"GetProcAddress of \"GaugePlaySound\"", "released and unloaded"}, builds::win32_only},
        {"broken_entry_loads_sound", "lifecycle.idle_load", {"touched the sound library"}},
        {"broken_fault_in_loading", "lifecycle.entry_point",
         {"its entry point faulted while loading the module (", "address 0x"}},
        {"broken_fault_at_unload", "lifecycle.entry_point",
         {"its entry point faulted while unloading the module (", "address 0x"}},
        {"broken_entry_return", "lifecycle.entry_point",
         {"crashed the host", "no report and exit status 0", "breaks its stack pointer",
          "during: load the module as the bench does"},
         builds::win32_only},
        {"broken_stack_pointer", "hostile.values", {"crashed the host", "at nan"}},
        {"broken_formatter_overrun", "hostile.values", {"past its 64-byte text buffer", "1e+308"}},
        {"broken_crash_on_nan", "hostile.values", {"crashed the host", "at nan"}},
        {"broken_walk_overrun", "hostile.random_walk", {"past its", "at walk step", "seed 7"}},
        {"broken_handler_before_init", "hostile.every_state", {"crashed the host", "handlers loaded, no gauge created"}},
    };
    return all;
}

// Each fixture is listed once, in table order, however many rows name it; otherwise the validator
// would be handed the same module twice.
std::vector<std::string> fixture_names()
{
    std::vector<std::string> names;
    for (const rejection& r : rejections()) {
        if (std::find(names.begin(), names.end(), r.fixture) == names.end()) {
            names.push_back(r.fixture);
        }
    }
    return names;
}

// The rows share one validator run, started before the first test and only read by the tests, so
// each of them merely looks up its own check in the report.
class fixture_rejection : public ::testing::TestWithParam<rejection> {
protected:
    static void SetUpTestSuite()
    {
        // There is no --only here: the rows name checks from several groups, and a new row finds
        // its check without a change to this list. The fixed seed makes the random walk the same
        // on every run.
        std::vector<std::string> arguments = {"--json", "--seed", "7", "--timeout", "60"};
        for (const std::string& name : fixture_names()) {
            arguments.push_back(fixture(name).string());
        }
        run_ = new validator_run(run_validator(arguments));
    }
    static void TearDownTestSuite()
    {
        // Clearing the pointer after the delete leaves nothing stale behind when the suite is set
        // up again, as with --gtest_repeat.
        delete run_;
        run_ = nullptr;
    }
    // A pointer, so that the run starts in SetUpTestSuite and not while the program's static
    // objects are being built.
    static validator_run* run_;
};

validator_run* fixture_rejection::run_ = nullptr;

TEST_P(fixture_rejection, names_the_fault)
{
    const rejection& expected = GetParam();
    ASSERT_TRUE(run_->report.is_object()) << run_->output;
    const nlohmann::json* check = find_check(run_->report, expected.fixture, expected.check);
    // Asked before the platform is looked at, so a check that cannot judge a native module must
    // still be listed in the report.
    ASSERT_NE(check, nullptr) << expected.check << " missing from the report";
    if (expected.where == builds::win32_only && !win32) {
        std::string name = expected.check;
        // rfind with position 0 matches only at the start: "pe.exports" gives 0, "records.load"
        // gives npos.
        if (name.rfind("pe.", 0) == 0 || name == "records.bitmap_sizes") {
            // Natively the module is an ELF shared object without resources:
            // the check says so instead of judging.
            EXPECT_EQ((*check)["status"], "skipped") << check->dump(2);
            return;
        }
        // Only the win32 rows of lifecycle.sound_library and lifecycle.entry_point get this far.
        GTEST_SKIP() << "the loader's calls are traced in the win32 build only";
    }
    EXPECT_EQ((*check)["status"], "fail") << check->dump(2);
    std::string said = (*check)["message"].get<std::string>();
    for (const auto& note : (*check)["notes"]) {
        said += "\n" + note.get<std::string>();
    }
    for (const char* phrase : expected.phrases) {
        EXPECT_NE(said.find(phrase), std::string::npos) << "\"" << phrase << "\" not in: " << said;
    }
}

// The index keeps the names unique, which GoogleTest insists on: the two rows of
// broken_missing_export become broken_missing_export_1 and broken_missing_export_2.
INSTANTIATE_TEST_SUITE_P(broken, fixture_rejection, ::testing::ValuesIn(rejections()),
                         [](const auto& test) { return std::string(test.param.fixture) + "_" +
                                                       std::to_string(test.index); });

TEST(fixture_rejection_run, every_fixture_is_rejected_and_the_run_fails)
{
    // The records checks alone would not do: the fault of broken_kill_keeps_name is found by
    // lifecycle.normal_order, so that check is named as well.
    std::vector<std::string> arguments = {"--json", "--seed", "7", "--only", "records,lifecycle.normal_order"};
    for (const char* name : {"broken_chain_cycle", "broken_kill_keeps_name", "broken_missing_export"}) {
        arguments.push_back(fixture(name).string());
    }
    validator_run run = run_validator(arguments);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    // The exit code would be 1 if a single module failed, so each module's own verdict is looked
    // at.
    for (const auto& module : run.report["modules"]) {
        EXPECT_FALSE(module["passed"].get<bool>()) << module["file"];
    }
}

TEST(fixture_rejection_run, a_hanging_module_fails_its_check_and_a_fresh_worker_goes_on)
{
    // Two checks are asked for on a module that hangs, so the second can only be reported if the
    // run goes on after the first is cut off. The limit of 3 s keeps the test short and returns in
    // the message looked for below.
    validator_run run = run_validator({"--json", "--timeout", "3", "--only", "hostile.values,hostile.every_state",
                                       fixture("broken_hang_on_infinity").string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    for (const char* name : {"hostile.values", "hostile.every_state"}) {
        const nlohmann::json* hung = find_check(run.report, "broken_hang_on_infinity", name);
        // This also guards the lookup after the loop, which dereferences the same check without
        // asking again.
        ASSERT_NE(hung, nullptr) << name << " is reported: " << run.output;
        EXPECT_EQ((*hung)["status"], "fail");
        std::string message = (*hung)["message"];
        EXPECT_NE(message.find("did not finish within 3 s"), std::string::npos) << message;
    }
    // The time limit alone does not help to find a hang, so the message must also say which value
    // was being tried.
    std::string first = (*find_check(run.report, "broken_hang_on_infinity", "hostile.values"))["message"];
    EXPECT_NE(first.find("every token at inf"), std::string::npos) << "names the step it hung in: " << first;
}

}  // namespace
