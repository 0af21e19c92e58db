/*
 * Parses the text of a `--set` or `--named` argument into an assignment, or throws bench_error
 * with a message that quotes it. Both parsers cut at the first '=' and require the number to take
 * up all that follows. A `--set` key is tried as a token and then as a catalogue name, so the
 * caller gets a token either way. When its value does not parse, a second pass looks for a number
 * with a unit or separators attached, but what it finds goes into the message and is not taken as
 * the value.
 */
#include "value_assignments.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "message_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace bench {
namespace {

// The key is a view into the caller's text and must not outlive it; the value is a copy because
// strtod needs terminated text.
struct split_assignment {
    std::string_view key;
    std::string value;
};

// Cuts at the first '=', so "a=b=c" gives the key "a" and the value "b=c". An empty key or an
// empty value gives none.
std::optional<split_assignment> split_at_equals(std::string_view text)
{
    size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        return std::nullopt;
    }
    return split_assignment{text.substr(0, equals), std::string(text.substr(equals + 1))};
}

// When a value is a number with something stuck to it ("2540fpm", "12,800",
// "1013hPa", "29.92 inHg"), the number it starts with; otherwise none.
std::optional<std::string> number_with_extras(const std::string& value)
{
    std::string digits;
    size_t at = 0;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) {
        digits += value[at++];
    }
    bool seen_digit = false;
    for (; at < value.size(); ++at) {
        char c = value[at];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            seen_digit = seen_digit || c != '.';
            digits += c;
        } else if ((c == 'e' || c == 'E') && seen_digit && at + 1 < value.size() &&
                   (std::isdigit(static_cast<unsigned char>(value[at + 1])) || value[at + 1] == '-' ||
                    value[at + 1] == '+')) {
            // An exponent counts only after a digit and before a digit or sign, so "5east" stops
            // at "5". In "2e-3m" the sign is taken along with the 'e', and the loop then collects
            // the 3.
            digits += c;
            if (!std::isdigit(static_cast<unsigned char>(value[at + 1]))) {
                digits += value[++at];
            }
        } else if (c == ',' || c == '_' || c == '\'') {
            // A thousands separator: "12,800".
            if (at + 1 < value.size() && std::isdigit(static_cast<unsigned char>(value[at + 1]))) {
                continue;
            }
            break;
        } else {
            break;
        }
    }
    // If the digits equal the whole value, nothing was attached to the number and the fault lies
    // elsewhere: "1e999" gives none here, which lets the caller report it as too large.
    if (!seen_digit || digits == value) {
        return std::nullopt;
    }
    // The collected characters need not form a number: "1.2.3ft" leaves "1.2.3", of which strtod
    // reads "1.2", so no suggestion is made.
    char* end = nullptr;
    std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) {
        return std::nullopt;
    }
    return digits;
}

}  // namespace

variable_assignment parse_variable_assignment(std::string_view text)
{
    const std::string given = "--set " + message_excerpt(text);
    const std::string form = "expected NAME=VALUE or TOKEN=VALUE, a host variable by its catalogue name or token "
                             "(a whole number other than 0) and a number, as in vertical_speed=1500 or 65=1500";
    auto parts = split_at_equals(text);
    if (!parts) {
        throw bench_error(given + ": " + form);
    }
    variable_assignment assignment;
    const host_catalogue::host_variable* named = nullptr;
    // The key is a token only if the whole of it is a 32-bit number other than 0. "65x", "0" and a
    // number out of range are looked up as names instead.
    auto [end, error] = std::from_chars(parts->key.data(), parts->key.data() + parts->key.size(), assignment.token);
    if (error != std::errc() || end != parts->key.data() + parts->key.size() || assignment.token == 0) {
        named = host_catalogue::variable_by_name(parts->key);
        if (named == nullptr) {
            std::vector<std::string> names;
            for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
                names.push_back(variable.name);
            }
            // The nearest name first: it is what the user most likely meant.
            if (auto nearest = host_catalogue::nearest_name(parts->key, names)) {
                throw bench_error(given + ": did you mean " + *nearest + "? No host variable is named '" +
                                  message_excerpt(parts->key) + "'; " + form);
            }
            throw bench_error(given + ": '" + message_excerpt(parts->key) +
                              "' is neither a host variable's name nor a token; " + form +
                              " (the names are in catalogue/host_catalogue.json)");
        }
        assignment.token = named->token;
    } else {
        // A token the catalogue lacks is accepted. `named` is then null, which costs nothing but
        // the unit in a later message.
        named = host_catalogue::variable_by_token(assignment.token);
    }
    // strtod rather than from_chars: it reads "nan" and "inf" on every platform.
    char* number_end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // be mistaken for an overflow.
    errno = 0;
    assignment.value = std::strtod(parts->value.c_str(), &number_end);
    // ERANGE can also mean a number too close to 0, so the result must be infinite as well:
    // "1e999" is refused, while "inf" sets no error and passes.
    bool overflowed = errno == ERANGE && std::isinf(assignment.value);
    if (number_end != parts->value.c_str() + parts->value.size() || overflowed) {
        const std::string key(parts->key);
        if (auto number = number_with_extras(parts->value)) {
            std::string unit = named != nullptr && !named->unit.empty() ? ", in " + named->unit : "";
            throw bench_error(given + ": write the number alone" + unit + ", as in " + message_excerpt(key) + "=" +
                              *number + " (no unit, no thousands separators)");
        }
        if (overflowed) {
            throw bench_error(given + ": " + message_excerpt(parts->value) +
                              " is beyond the largest number a host variable holds (about 1.8e308)");
        }
        throw bench_error(given + ": expected a number after '=', as in " + message_excerpt(key) + "=1500");
    }
    return assignment;
}

// from_chars on an unsigned type takes no sign and reports overflow, so "-1", "+1", "1.5" and
// "4294967296" are all refused.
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
    if (error != std::errc() || end != value.data() + value.size()) {
        throw bench_error(expected);
    }
    return assignment;
}

}  // namespace bench
