#include "test_support.h"

#include "module_folders.h"
#include "test_build_paths.h"

#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace test_support {

std::string file_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
namespace {

// Paths are made absolute before any test changes the working directory.
fs::path absolute_at_start(const char* path)
{
    static const fs::path start = fs::current_path();
    return fs::absolute(start / path);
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

// Test programs run side by side: each process keeps to folders named after it.
scratch_directory::scratch_directory()
    : folder_("process-", absolute_at_start(test_scratch_dir)),
      sound_(absolute_at_start(sound_library_file), folder_.path())
{
}

running_gauge::running_gauge(const fs::path& file) : module(file), gauge(module)
{
    gauge.install();
    gauge.initialize();
}

}  // namespace test_support
