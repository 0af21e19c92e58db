#include "live_panel.h"

#include "bench_error.h"

#include <chrono>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bench {
namespace {

// A folder of our own for the library's copy, named so that two workbenches
// never share one.
std::filesystem::path make_own_folder()
{
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
    unsigned long process = GetCurrentProcessId();
#else
    unsigned long process = static_cast<unsigned long>(getpid());
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("gauge-bench-live-" + std::to_string(process) + "-" +
                                        std::to_string((stamp + attempt) & 0xffffff));
        if (std::filesystem::create_directory(folder)) {
            return folder;
        }
    }
    throw bench_error("cannot make a folder for the sound library in " + std::filesystem::temp_directory_path().string());
}

}  // namespace

sound_library_switch::sound_library_switch(std::filesystem::path stand_in)
    : folder_(make_own_folder()), placement_(std::move(stand_in), folder_)
{
#if defined(_WIN32)
    // A bare LoadLibrary("GaugeSound") would find the copy beside the
    // program first; from here on it searches the system folder and ours.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
    AddDllDirectory(folder_.wstring().c_str());
#else
    // The modules' loader looks in the working folder only.
    std::filesystem::current_path(folder_);
#endif
    set_present(available());
}

sound_library_switch::~sound_library_switch()
{
    std::error_code ignored;
#if !defined(_WIN32)
    std::filesystem::current_path(folder_.parent_path(), ignored);
#endif
    // Only what this switch put there: the copy and its retired copies.
    std::filesystem::remove(placement_.file(), ignored);
    for (const std::filesystem::path& retired : retired_) {
        std::filesystem::remove(retired, ignored);
    }
    std::filesystem::remove(folder_, ignored);
}

void sound_library_switch::set_present(bool present)
{
    if (present) {
        placement_.place();
    } else if (std::optional<std::filesystem::path> retired = placement_.take_away()) {
        retired_.push_back(*retired);
    }
    present_ = present;
}

}  // namespace bench
