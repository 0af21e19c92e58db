#pragma once

#include <string>
#include <string_view>

namespace bench {

struct json_limits {
    int depth;            // arrays and objects inside each other
    size_t string_bytes;  // any string or key, as written in the file
};

// Checks a JSON text (comments allowed) before it is parsed: nesting, string
// lengths, and numbers a 64-bit float cannot hold (1e400). Throws bench_error
// "file:line: expected ..." quoting at most 80 characters. Everything else
// is left to the parser, which names the line and column itself.
void check_json_limits(std::string_view text, const std::string& file_label, const json_limits& limits);

}  // namespace bench
