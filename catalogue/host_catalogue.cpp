/*
 * Parses the compiled-in JSON text once, on first use, into typed tables and answers lookups by
 * number or exact name from them. Every table lookup goes through data(), which owns the single
 * copy, so the pointers and references handed out stay valid until static objects are destroyed at
 * exit. Text typed by a user goes through token_of, which takes a number or a name. The describe
 * functions turn numbers back into text for messages, and nearest_name picks a suggestion from a
 * list the caller supplies.
 */
#include "host_catalogue.h"

#include "host_catalogue_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace host_catalogue {
namespace {

using json = nlohmann::json;

// Variables, events and named variables are held sorted by their key once read; elements keep the
// order of the JSON.
struct catalogue {
    std::vector<host_variable> variables;
    std::vector<key_event> events;
    std::vector<named_variable> named;
    std::vector<element_name> elements;
};

std::vector<std::string> strings(const json& list)
{
    return list.get<std::vector<std::string>>();
}

// The data is ours and compiled in; a fault in it is a build mistake that
// the catalogue's own test shows, so it is thrown as such.
catalogue read_catalogue()
{
    // A syntax error, a missing key read with at() or a value of the wrong type throws here, so no
    // half-read catalogue is ever returned.
    json document = json::parse(catalogue_json_text);
    catalogue result;
    for (const json& entry : document.at("host_variables")) {
        host_variable variable{.token = entry.at("token").get<int32_t>(),
                               .name = entry.at("name").get<std::string>(),
                               .unit = entry.at("unit").get<std::string>(),
                               .meaning = entry.at("meaning").get<std::string>()};
        const json& set = entry.at("set_range");
        variable.set_range = std::pair{set.at(0).get<double>(), set.at(1).get<double>()};
        // The key must be present even when there is no range: null leaves drawn_range unset,
        // while a missing key throws.
        const json& range = entry.at("drawn_range");
        if (!range.is_null()) {
            variable.drawn_range = std::pair{range.at(0).get<double>(), range.at(1).get<double>()};
        }
        if (entry.contains("probe")) {
            const json& probe = entry.at("probe");
            variable.probe = probe_values{.low = probe.at("range").at(0).get<double>(),
                                          .high = probe.at("range").at(1).get<double>(),
                                          .notable = probe.at("notable").get<std::vector<double>>()};
        }
        for (const json& who : entry.at("read_by")) {
            // An entry without an element number is stored with -1.
            variable.read_by.push_back({.gauge = who.at("gauge").get<std::string>(),
                                        .element = who.value("element", -1),
                                        .source = who.at("source").get<std::string>()});
        }
        result.variables.push_back(std::move(variable));
    }
    for (const json& entry : document.at("key_events")) {
        result.events.push_back({.event = entry.at("event").get<uint32_t>(),
                                 .name = entry.at("name").get<std::string>(),
                                 .meaning = entry.at("meaning").get<std::string>(),
                                 .sent_by = strings(entry.at("sent_by"))});
    }
    for (const json& entry : document.at("named_variables")) {
        result.named.push_back({.name = entry.at("name").get<std::string>(),
                                .type = entry.at("type").get<int32_t>(),
                                .unit = entry.at("unit").get<std::string>(),
                                .meaning = entry.at("meaning").get<std::string>(),
                                .registered_by = strings(entry.at("registered_by"))});
    }
    // The one top-level list that may be absent; it then reads as empty.
    for (const json& entry : document.value("element_names", json::array())) {
        result.elements.push_back({.gauge = entry.at("gauge").get<std::string>(),
                                   .element = entry.at("element").get<int>(),
                                   .name = entry.at("name").get<std::string>()});
    }
    // The sort fixes the order callers see in the returned lists; the lookups scan from the front
    // and do not depend on it. It is not stable, so with duplicate keys it is unspecified which
    // entry a lookup finds first.
    std::ranges::sort(result.variables, {}, &host_variable::token);
    std::ranges::sort(result.events, {}, &key_event::event);
    std::ranges::sort(result.named, {}, &named_variable::name);
    return result;
}

const catalogue& data()
{
    // Initialisation of a function-local static is thread-safe and happens once. If reading
    // throws, the static stays uninitialised and the next call tries again.
    static const catalogue all = read_catalogue();
    return all;
}

std::string folded(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // may be, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// Levenshtein distance in bytes, keeping one row of the table instead of all of it. For "at"
// against "alt" the row goes from 0 1 2 3 to 1 0 1 2 to 2 1 1 1, and the last cell gives 1.
size_t edit_distance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            // Before the assignment row[j] still belongs to the previous row, row[j - 1] already
            // to this one, and diagonal holds the previous row's j - 1, which was overwritten a
            // step earlier. That is why above is saved first.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

const std::vector<host_variable>& host_variables()
{
    return data().variables;
}

const std::vector<key_event>& key_events()
{
    return data().events;
}

const std::vector<named_variable>& named_variables()
{
    return data().named;
}

const host_variable* variable_by_token(int32_t token)
{
    for (const host_variable& variable : data().variables) {
        if (variable.token == token) {
            return &variable;
        }
    }
    return nullptr;
}

// Null both for an unknown token and for a known variable without probe values.
const probe_values* probe_of(int32_t token)
{
    const host_variable* variable = variable_by_token(token);
    return variable != nullptr && variable->probe ? &*variable->probe : nullptr;
}

const host_variable* variable_by_name(std::string_view name)
{
    for (const host_variable& variable : data().variables) {
        if (variable.name == name) {
            return &variable;
        }
    }
    return nullptr;
}

const key_event* key_event_by_number(uint32_t event)
{
    for (const key_event& entry : data().events) {
        if (entry.event == event) {
            return &entry;
        }
    }
    return nullptr;
}

const key_event* key_event_by_name(std::string_view name)
{
    for (const key_event& entry : data().events) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Gives an empty string when the pair has no name.
std::string element_name_of(std::string_view gauge, int element)
{
    for (const element_name& entry : data().elements) {
        if (entry.gauge == gauge && entry.element == element) {
            return entry.name;
        }
    }
    return "";
}

const named_variable* named_variable_by_name(std::string_view name)
{
    for (const named_variable& entry : data().named) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::optional<int32_t> token_of(std::string_view text)
{
    int32_t token = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), token);
    // The whole text must be a number: "12" is a token, while "12x" or a number too large for
    // int32_t is looked up as a name. A number is returned without checking that the catalogue
    // knows it.
    if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
        return token;
    }
    if (const host_variable* variable = variable_by_name(text)) {
        return variable->token;
    }
    return std::nullopt;
}

const host_variable* variable_by_name_or_token(std::string_view text)
{
    std::optional<int32_t> token = token_of(text);
    return token ? variable_by_token(*token) : nullptr;
}

std::string describe_token(int32_t token)
{
    if (const host_variable* variable = variable_by_token(token)) {
        return variable->name + " (" + std::to_string(token) + ")";
    }
    return "token " + std::to_string(token);
}

std::string describe_key_event(uint32_t event)
{
    if (const key_event* entry = key_event_by_number(event)) {
        return entry->name + " (" + std::to_string(event) + ")";
    }
    return "key event " + std::to_string(event);
}

// Compares without regard to case but returns the name as spelt in the list. With "collextive" the
// distance is 1, and 3 is not more than 10, so the name is accepted; a three-letter word may
// differ by one edit, since two give 6 against 3.
std::optional<std::string> nearest_name(std::string_view wrong, const std::vector<std::string>& known)
{
    std::string wanted = folded(wrong);
    std::optional<std::string> best;
    size_t best_distance = 0;
    for (const std::string& name : known) {
        size_t distance = edit_distance(wanted, folded(name));
        // Strictly less, so the earliest of equally near names wins.
        if (!best || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    // A third of the letters: "collective" finds "collextive", "alt" finds
    // nothing rather than a guess.
    if (!best || best_distance * 3 > std::max(wanted.size(), best->size())) {
        return std::nullopt;
    }
    return best;
}

// Starts with a space so that it can be appended directly to a message, and is empty when nothing
// is near enough.
std::string did_you_mean(std::string_view wrong, const std::vector<std::string>& known)
{
    std::optional<std::string> nearest = nearest_name(wrong, known);
    return nearest ? " (did you mean " + *nearest + "?)" : "";
}

std::string_view catalogue_json()
{
    return catalogue_json_text;
}

}  // namespace host_catalogue
