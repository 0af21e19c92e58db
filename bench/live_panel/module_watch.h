#pragma once

// The module files a live panel loaded, watched for rebuilds. Each module
// is loaded from a copy of its own in a folder of the workbench's, so that
// its file can be rebuilt, replaced or removed while the module runs (the
// loader maps the file it loads: written over in place, a running module
// would change under the process). A file counts as rebuilt when its bytes
// differ from the ones loaded and have stayed the same for a moment: a
// linker writing it is not caught half way.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Larger module files are refused before they are read.
inline constexpr uintmax_t largest_module_file = 64u << 20;

class module_watch {
public:
    // `folder`: made now, removed with the copies in it at the end.
    explicit module_watch(std::filesystem::path folder,
                          std::chrono::milliseconds settle = std::chrono::milliseconds(400));
    ~module_watch();
    module_watch(const module_watch&) = delete;
    module_watch& operator=(const module_watch&) = delete;

    // A fresh copy of `file` to load; its bytes are the ones loaded from now
    // on. Throws bench_error when it cannot be read or copied.
    std::filesystem::path copy_to_load(const std::filesystem::path& file);

    struct change {
        std::filesystem::path file;  // as watched
        enum { rebuilt, removed, unreadable } what = rebuilt;
        std::filesystem::path copy;  // rebuilt: a copy of the new bytes, to load or to discard
        std::string problem;         // unreadable: why
    };
    // What happened to the watched files since the last look.
    std::vector<change> look(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // After a change was dealt with: the copy was loaded (its bytes are the
    // ones loaded now, the copy they replace is removed) or refused (the
    // copy is removed, and the same bytes are not offered again).
    void loaded(const change& done);
    void refused(const change& done);

private:
    struct signature {
        uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const signature&) const = default;
    };
    struct watched {
        std::string bytes;            // as loaded, or as last refused
        signature seen;               // of the bytes above
        std::filesystem::path copy;   // loaded
        std::optional<signature> settling;
        std::chrono::steady_clock::time_point settling_since{};
        bool removed = false;
    };

    std::filesystem::path copy_of(const std::filesystem::path& file, const std::string& bytes);

    std::filesystem::path folder_;
    std::chrono::milliseconds settle_;
    uint64_t copies_ = 0;
    std::map<std::filesystem::path, watched> files_;
};

}  // namespace bench
