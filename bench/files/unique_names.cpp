/*
 * Builds names from a tag, the process id and a random number, and tries up to sixteen of them
 * until one is free.
 */
#include "unique_names.h"

#include "bench_error.h"
#include "platform.h"

#include <cstdio>
#include <random>


namespace bench {

namespace fs = std::filesystem;

int process_id()
{
    return static_cast<int>(platform::this_process());
}

std::string unique_suffix()
{
    // Seeded once per process; later calls continue the same sequence.
    static std::mt19937 generator{std::random_device{}()};
    char text[48];
    std::snprintf(text, sizeof text, "-%d-%08x", process_id(), static_cast<unsigned>(generator()));
    return text;
}

fs::path unused_sibling(const fs::path& path, const std::string& tag)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = path;
        candidate += tag + unique_suffix();
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link also counts as taken.
        if (!fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
    throw bench_error(path.string() + ": cannot find an unused name beside it for " + tag);
}

}  // namespace bench
