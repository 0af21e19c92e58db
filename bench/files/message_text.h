#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// A piece of an input as an error message may show it: at most `limit`
// characters (whole UTF-8 sequences), control bytes and bytes that are not
// UTF-8 written as \xNN so that a NUL or an escape sequence cannot cut or
// garble the line, and "... (N bytes)" when cut short.
std::string message_excerpt(std::string_view text, size_t limit = 80);

// A number as a person wrote it: the shortest text that reads back as the
// same double (29.92, not 29.920000000000002); "nan", "inf", "-inf".
std::string number_text(double value);

// "1 needle", "2 needles": `count` and the word, plural unless it is 1.
std::string count_text(uint64_t count, std::string_view singular, std::string_view plural = {});

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace bench
