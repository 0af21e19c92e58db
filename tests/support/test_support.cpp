#include "test_support.h"

#include "module_catalogue.h"
#include "test_build_paths.h"

#include <atomic>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define current_process_id _getpid
#else
#include <unistd.h>
#define current_process_id getpid
#endif

namespace fs = std::filesystem;

namespace test_support {
namespace {

// Paths are made absolute before any test changes the working directory.
fs::path absolute_at_start(const char* path)
{
    static const fs::path start = fs::current_path();
    return fs::absolute(start / path);
}

fs::path sound_library_name()
{
#if defined(_WIN32)
    return "GaugeSound.dll";
#else
    return "GaugeSound.so";
#endif
}

}  // namespace

fs::path module_file(const std::string& gauge_name)
{
    return absolute_at_start(module_catalogue::module_folder) / (gauge_name + ".gau");
}

fs::path fixture_file(const std::string& fixture_name)
{
    return absolute_at_start(fixture_module_dir) / (fixture_name + ".gau");
}

std::vector<std::string> built_gauges()
{
    std::vector<std::string> names;
    for (const module_catalogue::module& entry : module_catalogue::modules) {
        names.emplace_back(entry.gauge);
    }
    return names;
}

scratch_directory::scratch_directory() : previous_(fs::current_path())
{
    static std::atomic<int> counter{0};
    static const fs::path root = absolute_at_start(test_scratch_dir);
    // Test programs run side by side, so each process keeps to its own folders.
    path_ = root / ("process-" + std::to_string(current_process_id()) + "-case-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
}

scratch_directory::~scratch_directory()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void scratch_directory::place_sound_library()
{
    fs::copy_file(absolute_at_start(sound_library_file), path_ / sound_library_name(),
                  fs::copy_options::overwrite_existing);
}

void scratch_directory::remove_sound_library()
{
    fs::remove(path_ / sound_library_name());
}

running_gauge::running_gauge(const fs::path& file) : module(file), gauge(module)
{
    gauge.install();
    gauge.initialize();
}

}  // namespace test_support
