#pragma once
#include <gtest/gtest.h>

#include "gauge_instance.h"
#include "host_error.h"
#include "gauge_module.h"
#include "panel_host.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

std::filesystem::path module_file(const std::string& gauge_name);
std::filesystem::path fixture_file(const std::string& fixture_name);
std::vector<std::string> built_gauges();

// A fresh, empty working directory for one test: the sound library is
// found there or not at all.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    void place_sound_library();
    void remove_sound_library();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Resets the host and gives each test a clean working directory.
class host_test : public ::testing::Test {
protected:
    host_test() { standin::panel_host::get().reset(); }
    standin::panel_host& host() { return standin::panel_host::get(); }
    scratch_directory scratch;
};

// Loads a module and creates its gauge through install and initialise.
struct running_gauge {
    explicit running_gauge(const std::filesystem::path& file);
    standin::gauge_module module;
    standin::gauge_instance gauge;
};

}  // namespace test_support
