// The validator's workers leave no scratch folder behind, however they end:
// a check that finishes, one whose module crashes the worker, and one whose
// module hangs until the worker is killed. Each run gets a fresh, empty
// folder as the scratch root (TMPDIR natively, TMP and TEMP on win32), which
// must be empty again afterwards.
#include "validator_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace validator_test;

namespace {

#if defined(_WIN32)
// restore() pairs saved_[i] with scratch_variables[i], so this list must keep its order and length
// while the program runs.
const std::vector<std::wstring> scratch_variables = {L"TMP", L"TEMP"};

// The 32768-character buffer covers the longest value Windows allows. On success the returned
// length leaves out the terminating NUL, which is why resize(length) gives the exact text. Zero
// means unset, failed or empty, and all three read as nullopt.
std::optional<std::wstring> variable(const std::wstring& name)
{
    std::wstring value(32768, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 || length >= value.size()) {
        return std::nullopt;
    }
    value.resize(length);
    return value;
}

// A null value deletes the variable, so a setting that was absent before the test is absent again
// after it.
void set_variable(const std::wstring& name, const std::optional<std::wstring>& value)
{
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

std::wstring as_variable(const std::filesystem::path& folder)
{
    return folder.wstring();
}
#else
const std::vector<std::string> scratch_variables = {"TMPDIR"};

std::optional<std::string> variable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The third argument of setenv makes it overwrite an existing TMPDIR. A nullopt unsets the
// variable instead of leaving it empty, which keeps "was not set" distinct from "was set to
// nothing".
void set_variable(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

std::string as_variable(const std::filesystem::path& folder)
{
    return folder.string();
}
#endif

// A fresh folder that the validator started inside the scope takes for its
// temporary folder; the previous setting comes back at the end.
class scratch_root_for_children {
public:
    scratch_root_for_children()
    {
        std::random_device random;
        // temp_directory_path() reads the same variables that are changed below, so the folder has
        // to be named first, while they still point at the real temporary folder. The two random
        // numbers keep test programs running side by side apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("gauge-scratch-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        for (const auto& name : scratch_variables) {
            // The old value must be read before the next line overwrites it.
            saved_.push_back(variable(name));
            set_variable(name, as_variable(folder_));
        }
    }
    ~scratch_root_for_children()
    {
        // Tests usually call restore() themselves before this runs; a second call finds saved_
        // empty and changes nothing. The error code overload of remove_all keeps a failed deletion
        // from throwing out of the destructor.
        restore();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    scratch_root_for_children(const scratch_root_for_children&) = delete;
    scratch_root_for_children& operator=(const scratch_root_for_children&) = delete;

    void restore()
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            set_variable(scratch_variables[i], saved_[i]);
        }
        saved_.clear();
    }
    const std::filesystem::path& folder() const { return folder_; }

    // What the folder holds, one entry a line, for the failure message.
    std::string left_behind() const
    {
        std::string listing;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, error)) {
            listing += entry.path().string() + "\n";
        }
        return listing;
    }

private:
    std::filesystem::path folder_;
#if defined(_WIN32)
    std::vector<std::optional<std::wstring>> saved_;
#else
    std::vector<std::optional<std::string>> saved_;
#endif
};

// The result refers either into run.report or to the static placeholder, so run must outlive it.
// The placeholder carries both keys the tests read, and its status "missing" equals neither "pass"
// nor "fail", so an absent check fails the expectation and prints the output.
const nlohmann::json& the_check(const validator_run& run, const std::string& module, const std::string& check)
{
    static const nlohmann::json missing = {{"status", "missing"}, {"message", ""}};
    const nlohmann::json* found = find_check(run.report, module, check);
    return found ? *found : missing;
}

TEST(worker_scratch, none_is_left_after_a_check_that_finishes)
{
    const std::vector<std::string> modules = built_module_files();
    ASSERT_FALSE(modules.empty());
    const std::string module = modules.front();
    scratch_root_for_children scratch;
    const validator_run run = run_validator({"--json", "--only", "lifecycle.normal_order", module});
    // The environment is put back as soon as the validator has ended, but the folder stays until
    // scratch is destroyed, so left_behind() can still list it below.
    scratch.restore();
    const std::string stem = std::filesystem::path(module).stem().string();
    EXPECT_EQ(the_check(run, stem, "lifecycle.normal_order")["status"], "pass") << run.output;
    EXPECT_EQ(scratch.left_behind(), "");
}

TEST(worker_scratch, none_is_left_after_a_worker_crashes)
{
    scratch_root_for_children scratch;
    const validator_run run =
        run_validator({"--json", "--only", "hostile.values", fixture("broken_crash_on_nan").string()});
    scratch.restore();
    const nlohmann::json& crashed = the_check(run, "broken_crash_on_nan", "hostile.values");
    // An empty folder proves something only if the worker really crashed, so the verdict and its
    // message are checked before the folder.
    EXPECT_EQ(crashed["status"], "fail") << run.output;
    EXPECT_NE(crashed["message"].get<std::string>().find("crashed the host"), std::string::npos) << run.output;
    EXPECT_EQ(scratch.left_behind(), "");
}

TEST(worker_scratch, none_is_left_after_a_worker_is_killed_for_taking_too_long)
{
    scratch_root_for_children scratch;
    const validator_run run = run_validator(
        {"--json", "--timeout", "2", "--only", "hostile.values", fixture("broken_hang_on_infinity").string()});
    scratch.restore();
    const nlohmann::json& hung = the_check(run, "broken_hang_on_infinity", "hostile.values");
    EXPECT_EQ(hung["status"], "fail") << run.output;
    // The 2 in the expected text is the value passed to --timeout above; the two change together.
    EXPECT_NE(hung["message"].get<std::string>().find("did not finish within 2 s"), std::string::npos) << run.output;
    EXPECT_EQ(scratch.left_behind(), "");
}

}  // namespace
