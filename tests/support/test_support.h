#pragma once
#include <gtest/gtest.h>

#include "gauge_instance.h"
#include "host_error.h"
#include "gauge_module.h"
#include "panel_host.h"
#include "scratch_folder.h"
#include "sound_library_placement.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

std::filesystem::path module_file(const std::string& gauge_name);
std::filesystem::path fixture_file(const std::string& fixture_name);
std::vector<std::string> built_gauges();

// A file's bytes as they are on disk; empty when it cannot be read.
std::string file_text(const std::filesystem::path& file);

// A fresh, empty working directory for one test, in the tests' scratch
// folder: the sound library is found there or not at all.
class scratch_directory {
public:
    scratch_directory();

    void place_sound_library() { sound_.place(); }
    void remove_sound_library() { sound_.take_away(); }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    standin::scratch_folder folder_;
    standin::sound_library_placement sound_;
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
