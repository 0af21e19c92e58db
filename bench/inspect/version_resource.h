#pragma once

// A module's version resource, read from its bytes: the fixed file version
// and the strings of its string tables ("FileDescription", "FileVersion").

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace bench {

struct version_info {
    std::optional<std::string> file_version;     // "1.0.0.0" from the fixed part
    std::optional<std::string> product_version;
    std::map<std::string, std::string> strings;  // every table's entries, the first table's kept on a repeat
};

// Empty when the data is not a version resource this reader can follow;
// it never reads past `data`.
std::optional<version_info> read_version_resource(std::span<const uint8_t> data);

}  // namespace bench
