#include "sound_library_placement.h"

#include "file_copy.h"

#include <functional>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#endif

namespace standin {

std::filesystem::path sound_library_file_name()
{
#if defined(_WIN32)
    return "GaugeSound.dll";
#else
    return "GaugeSound.so";
#endif
}

sound_library_placement::sound_library_placement(std::filesystem::path stand_in, std::filesystem::path folder)
    : stand_in_(std::move(stand_in)), folder_(std::move(folder))
{
}

void sound_library_placement::place()
{
    const std::filesystem::path target = file();
    if (std::filesystem::exists(target)) {
        return;
    }
    std::filesystem::path partial = target;
    partial += ".partial";
    // Copied beside the target, so the rename stays within one folder and the target's name does
    // not stand for a half-written file.
    copy_whole_file(stand_in_, partial);
    std::filesystem::rename(partial, target);
}

std::optional<std::filesystem::path> sound_library_placement::take_away()
{
    const std::filesystem::path target = file();
    std::error_code error;
    // remove() returns false both for a missing file and for a failed deletion; the second test
    // tells them apart.
    if (std::filesystem::remove(target, error) || !std::filesystem::exists(target)) {
        return std::nullopt;
    }
    // A name nobody holds yet: an earlier copy may still be mapped under its own.
    for (int number = 0;; ++number) {
        std::filesystem::path away = folder_ / ("gone-" + std::to_string(number) + ".bin");
        if (!std::filesystem::exists(away)) {
            std::filesystem::rename(target, away, error);
            return away;
        }
    }
}

#if defined(_WIN32)
bool sound_library_placement::mapped()
{
    // Given no extension, the call looks for GaugeSound.dll; it does not raise the library's
    // reference count.
    return GetModuleHandleA("GaugeSound") != nullptr;
}

bool module_file_mapped(const std::filesystem::path& file)
{
    return GetModuleHandleW(std::filesystem::absolute(file).wstring().c_str()) != nullptr;
}
#else
namespace {
bool mapped_with_path(const std::function<bool(const std::string&)>& matches)
{
    // dl_iterate_phdr takes a plain function pointer, so the predicate and the result travel
    // through its data argument.
    struct search {
        const std::function<bool(const std::string&)>* matches;
        bool found;
    } state{&matches, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<search*>(data);
            if (info->dlpi_name != nullptr && (*s->matches)(info->dlpi_name)) {
                s->found = true;
            }
            return 0;
        },
        &state);
    return state.found;
}
}  // namespace

bool sound_library_placement::mapped()
{
    return mapped_with_path([](const std::string& name) {
        // The slash makes the whole file name count: /a/GaugeSound.so matches, /a/MyGaugeSound.so
        // does not.
        static const std::string tail = "/GaugeSound.so";
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    });
}

bool module_file_mapped(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    return mapped_with_path([&](const std::string& name) {
        std::error_code e;
        // The main program can be listed with an empty name, which is passed over; canonical paths
        // let links and relative spellings compare equal.
        return !name.empty() && std::filesystem::weakly_canonical(name, e) == wanted;
    });
}
#endif

}  // namespace standin
