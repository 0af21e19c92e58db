/*
 * Parses the KEY=VALUE texts of --set and --named. Both parsers split at the first equals sign,
 * demand that the number uses up its whole text, and throw bench_error with the expected form
 * otherwise. Only --set accepts a catalogue name in place of a number.
 */
#include "value_assignments.h"

#include "bench_error.h"
#include "host_catalogue.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace bench {
namespace {

struct split_assignment {
    // A view into the caller's text, valid only as long as that is. The value is a string of its
    // own because strtod needs a terminator.
    std::string_view key;
    std::string value;
};

std::optional<split_assignment> split_at_equals(std::string_view text)
{
    size_t equals = text.find('=');
    // Both sides must be non-empty: "=5" and "65=" are refused. "a=b=c" splits into "a" and "b=c".
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        return std::nullopt;
    }
    return split_assignment{text.substr(0, equals), std::string(text.substr(equals + 1))};
}

}  // namespace

variable_assignment parse_variable_assignment(std::string_view text)
{
    const std::string expected = "--set " + std::string(text) +
                                 ": expected TOKEN=VALUE, a host variable token (a whole number other than 0) "
                                 "and a number, as in 65=1500";
    auto parts = split_at_equals(text);
    if (!parts) {
        throw bench_error(expected);
    }
    variable_assignment assignment;
    auto [end, error] = std::from_chars(parts->key.data(), parts->key.data() + parts->key.size(), assignment.token);
    // Anything that is not entirely a non-zero 32-bit number is tried as a name. "65" is used as
    // it stands, while "65x" stops at the x and goes to the catalogue, as does "0".
    if (error != std::errc() || end != parts->key.data() + parts->key.size() || assignment.token == 0) {
        const host_catalogue::host_variable* named = host_catalogue::variable_by_name(parts->key);
        if (named == nullptr) {
            std::vector<std::string> names;
            for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
                names.push_back(variable.name);
            }
            // A name the catalogue lacks reads as a malformed token, unless it is near a known name.
            throw bench_error(expected + host_catalogue::did_you_mean(parts->key, names));
        }
        assignment.token = named->token;
    }
    // strtod rather than from_chars: it reads "nan" and "inf" on every platform.
    char* number_end = nullptr;
    // strtod sets errno but never clears it, so an old ERANGE would look like an overflow.
    errno = 0;
    assignment.value = std::strtod(parts->value.c_str(), &number_end);
    // "1e999" gives infinity with ERANGE and is refused; a typed "inf" sets no error and passes. A
    // value too small to represent also raises ERANGE but is not infinite, so it is accepted.
    bool overflowed = errno == ERANGE && std::isinf(assignment.value);
    if (number_end != parts->value.c_str() + parts->value.size() || overflowed) {
        throw bench_error(expected);
    }
    return assignment;
}

named_assignment parse_named_assignment(std::string_view text)
{
    const std::string expected = "--named " + std::string(text) +
                                 ": expected NAME=VALUE with a 32-bit unsigned whole number, as in collextive=1";
    auto parts = split_at_equals(text);
    if (!parts) {
        throw bench_error(expected);
    }
    named_assignment assignment{.name = std::string(parts->key)};
    const std::string& value = parts->value;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), assignment.value);
    // Reading into an unsigned type refuses "-1", and 4294967296 is out of range by one.
    if (error != std::errc() || end != value.data() + value.size()) {
        throw bench_error(expected);
    }
    return assignment;
}

}  // namespace bench
