#pragma once

#include <string>
#include <string_view>

namespace bench {

// A piece of an input as an error message may show it: at most `limit`
// characters (whole UTF-8 sequences), control bytes and bytes that are not
// UTF-8 written as \xNN so that a NUL or an escape sequence cannot cut or
// garble the line, and "... (N bytes)" when cut short.
std::string message_excerpt(std::string_view text, size_t limit = 80);

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace bench
