#pragma once

#include <filesystem>
#include <optional>

namespace standin {

// "GaugeSound.dll" on Windows, "GaugeSound.so" natively: the file a
// module's LoadLibraryA("GaugeSound") finds in the folders it searches.
std::filesystem::path sound_library_file_name();

// The stand-in sound library, put into one folder and taken out of it while
// modules run.
class sound_library_placement {
public:
    // `stand_in` empty: none to place (available() is false).
    sound_library_placement(std::filesystem::path stand_in, std::filesystem::path folder);

    bool available() const { return !stand_in_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / sound_library_file_name(); }

    // Never written over: a library still mapped from the file would change
    // under the process. A fresh copy arrives whole, by renaming.
    void place();
    void place_if_available()
    {
        if (available()) {
            place();
        }
    }
    // Takes the file away; a library still loaded stays loaded. A file that
    // cannot be deleted (a mapped DLL on Windows) is renamed, which takes it
    // out of the loader's reach just the same: returns that new name.
    std::optional<std::filesystem::path> take_away();

    static bool mapped();  // is a GaugeSound library mapped in this process?

private:
    std::filesystem::path stand_in_;
    std::filesystem::path folder_;
};

// Is this module file still mapped in this process?
bool module_file_mapped(const std::filesystem::path& file);

}  // namespace standin
