#pragma once

// The names of the host's numbers, read from host_catalogue.json (compiled
// in): each host variable token a gauge reads, each key event a gauge sends
// and each named variable a gauge publishes, with the words the instruments
// give them. Tools show these beside the numbers and accept them in their
// place; the tests hold the data to what the built modules declare.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host_catalogue {

// Who reads a variable: a gauge's variable list (element < 0), or one source
// of one element of its chain ("value" of a needle or icon, "text" for the
// first source of a string, "source 2"/"source 3" for its others, "x", "y"
// or "rotation" of a moving image or sprite).
struct reader {
    std::string gauge;
    int element = -1;
    std::string source;  // "variable list" when element < 0
    bool operator==(const reader&) const = default;
};

// How the validator probes a variable: the range it normally moves in, and
// the values at which an instrument changes what it shows (the hostile walks
// spend some of their steps on these).
struct probe_values {
    double low = 0;
    double high = 0;
    std::vector<double> notable;
};

struct host_variable {
    int32_t token = 0;
    std::string name;     // "vertical_speed"
    std::string unit;     // "ft/min"
    std::string meaning;  // a sentence: what it is and how the dial shows it
    std::optional<std::pair<double, double>> drawn_range;  // none: shown as text only
    std::optional<probe_values> probe;
    std::pair<double, double> set_range;  // what a person sets on the instrument (the live sliders' span)
    std::vector<reader> read_by;
};

struct key_event {
    uint32_t event = 0;
    std::string name;  // "gear_toggle"
    std::string meaning;
    std::vector<std::string> sent_by;  // gauge names
};

struct named_variable {
    std::string name;  // as published: "collextive"
    int32_t type = 0;
    std::string unit;
    std::string meaning;
    std::vector<std::string> registered_by;
};

// What a person calls one element of a gauge's chain ("compass card",
// "course pointer"), for the elements no variable names.
struct element_name {
    std::string gauge;
    int element = 0;
    std::string name;
};

// In token, event and name order respectively.
const std::vector<host_variable>& host_variables();
const std::vector<key_event>& key_events();
const std::vector<named_variable>& named_variables();

// Null when the catalogue has no such entry.
const host_variable* variable_by_token(int32_t token);
const host_variable* variable_by_name(std::string_view name);
// How the validator probes the token; null for a token the catalogue does not probe.
const probe_values* probe_of(int32_t token);
const key_event* key_event_by_number(uint32_t event);
const key_event* key_event_by_name(std::string_view name);
const named_variable* named_variable_by_name(std::string_view name);
// "compass card" for element 1 of ZEL2_RMI; empty for an element without a name.
std::string element_name_of(std::string_view gauge, int element);

// The variable given as a name ("vertical_speed") or as a token ("65"), or
// null for neither; a token the catalogue lacks still comes back, nameless,
// through `token_of`.
const host_variable* variable_by_name_or_token(std::string_view text);
std::optional<int32_t> token_of(std::string_view text);  // "65" or a known name

// "vertical_speed (65)" for a known token, "token 99999" for an unknown one;
// "gear_toggle (65570)" / "key event 1234".
std::string describe_token(int32_t token);
std::string describe_key_event(uint32_t event);

// The known word nearest to `wrong` (by edits, case folded), if it is near
// enough to be the one meant: at most a third of the word's letters apart.
std::optional<std::string> nearest_name(std::string_view wrong, const std::vector<std::string>& known);
// " (did you mean collextive?)" or "".
std::string did_you_mean(std::string_view wrong, const std::vector<std::string>& known);

// The data as it lies in the tree, for pages and generators.
std::string_view catalogue_json();

}  // namespace host_catalogue
