#include "live_panel.h"

#include "bench_error.h"

#include <atomic>
#include <chrono>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

std::filesystem::path library_file_name()
{
#if defined(_WIN32)
    return "GaugeSound.dll";
#else
    return "GaugeSound.so";
#endif
}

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
    : stand_in_(std::move(stand_in)), folder_(make_own_folder())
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
    std::filesystem::remove(folder_ / library_file_name(), ignored);
    for (int i = 0; i < retired_; ++i) {
        std::filesystem::remove(folder_ / ("retired-" + std::to_string(i) + ".bin"), ignored);
    }
    std::filesystem::remove(folder_, ignored);
}

void sound_library_switch::set_present(bool present)
{
    std::filesystem::path file = folder_ / library_file_name();
    if (present && !std::filesystem::exists(file)) {
        std::filesystem::path partial = folder_ / "arriving.bin";
        std::filesystem::copy_file(stand_in_, partial, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(partial, file);
    } else if (!present && std::filesystem::exists(file)) {
        // A mapped library cannot be deleted on Windows; under another name
        // the loader no longer finds it just the same.
        std::filesystem::rename(file, folder_ / ("retired-" + std::to_string(retired_++) + ".bin"));
    }
    present_ = present;
}

bool sound_library_switch::mapped() const
{
#if defined(_WIN32)
    return GetModuleHandleA("GaugeSound") != nullptr;
#else
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static const std::string tail = "GaugeSound.so";
            std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                *static_cast<bool*>(data) = true;
            }
            return 0;
        },
        &found);
    return found;
#endif
}

}  // namespace bench
