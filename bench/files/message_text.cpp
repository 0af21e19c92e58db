/*
 * Turns values and raw input bytes into text fit for messages. The excerpt and the UTF-8 check
 * both step through their input with one decoder, which gives the length of a valid sequence or 0.
 * The check stops at the first 0, while the excerpt escapes that byte and goes on.
 */
#include "message_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// The length of the UTF-8 sequence starting at `at`, or 0 if it is not one.
size_t utf8_sequence(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // Leads C0 and C1 could only encode ASCII in two bytes, and leads above F4 lie past U+10FFFF.
    // The size test comes before any following byte is read.
    if (length == 0 || at + length > text.size() || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4)) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The second byte settles what the lead cannot: E0 80 80 is overlong, ED A0 80 is the
    // surrogate U+D800, and F4 90 80 80 would be U+110000.
    unsigned char second = length > 1 ? byte(at + 1) : 0;
    bool overlong = (length == 3 && lead == 0xE0 && second < 0xA0) || (length == 4 && lead == 0xF0 && second < 0x90);
    bool surrogate = length == 3 && lead == 0xED && second >= 0xA0;
    bool beyond = length == 4 && lead == 0xF4 && second >= 0x90;
    return overlong || surrogate || beyond ? 0 : length;
}

}  // namespace

std::string number_text(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The shortest form of a double takes at most 24 characters, so 40 are enough.
    char text[40];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string count_text(uint64_t count, std::string_view singular, std::string_view plural)
{
    std::string text = std::to_string(count) + " ";
    if (count == 1) {
        return text.append(singular);
    }
    // Zero takes the plural too: 0 with "needle" gives "0 needles".
    return plural.empty() ? text.append(singular).append("s") : text.append(plural);
}

bool is_utf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_sequence(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string message_excerpt(std::string_view text, size_t limit)
{
    std::string excerpt;
    size_t characters = 0;
    size_t at = 0;
    while (at < text.size() && characters < limit) {
        size_t length = utf8_sequence(text, at);
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            excerpt += escaped;
            // Only one byte is passed, so a valid character right after a broken one is still
            // shown whole.
            at += 1;
        } else {
            excerpt.append(text.substr(at, length));
            at += length;
        }
        // An escape counts as one character though it prints four, so the result can be longer
        // than the limit.
        ++characters;
    }
    if (at < text.size()) {
        // The number is the size of the whole input, not of the part left out.
        excerpt += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return excerpt;
}

}  // namespace bench
