/*
 * Turns one trace entry into a JSON object or a line of text, each built by a switch on the
 * entry's kind. The JSON form starts with the fields common to all kinds, adds service, element
 * and area where they are set, and ends with the fields of the kind. The text form puts the call
 * and its answer after a prefix of sequence number, frame, gauge and running state. Names of
 * tokens and key events are looked up in the host catalogue while formatting, and no state is kept
 * between entries. A new kind needs a case in both switches.
 */
#include "trace_format.h"

#include "host_catalogue.h"
#include "message_text.h"
#include "session_json.h"

#include <cmath>
#include <cstdio>

namespace bench {

using json = nlohmann::ordered_json;
using standin::trace_entry;
using standin::trace_kind;

namespace {

// The longest result is "0x", 16 hex digits and the terminator, 19 characters, so the buffer of 24
// cannot cut an address short. The cast makes the argument match %llx whatever type uint64_t is on
// the platform.
std::string address_text(uint64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

// A string keeps all 64 bits, where a JSON reader that holds numbers as doubles would round an
// address above 2^53.
json address_json(uint64_t address)
{
    return address == 0 ? json(nullptr) : json(address_text(address));
}

// Takes a pointer so that a number the catalogue lacks gives null, which a reader can tell from an
// empty name.
json name_or_null(const std::string* name)
{
    return name != nullptr ? json(*name) : json(nullptr);
}

std::string value_text(double value)
{
    return number_text(value);
}

// A handle as the trace names it: "GaugeSound 0x6f400000", or the number alone.
std::string handle_text(const trace_entry& entry)
{
    std::string number = entry.handle == 0 ? "null" : address_text(entry.handle);
    return entry.library.empty() ? number : message_excerpt(entry.library) + " " + number;
}

}  // namespace

const char* trace_caller(const trace_entry& entry)
{
    return entry.by_host ? "host" : "module";
}

// The ordered JSON type writes keys in the order they are added here, so moving a statement
// changes the printed line.
nlohmann::ordered_json trace_entry_json(const trace_entry& entry)
{
    json line = {{"seq", entry.sequence},
                 {"frame", entry.frame},
                 {"gauge", entry.gauge},
                 {"running", entry.running},
                 {"kind", standin::trace_kind_name(entry.kind)},
                 {"by", trace_caller(entry)}};
    // Service and element numbers may be 0, so a negative one means none and the key is left out;
    // areas count from 1.
    if (entry.service >= 0) {
        line["service"] = entry.service;
    }
    if (entry.element >= 0) {
        line["element"] = entry.element;
    }
    if (entry.area >= 1) {
        line["area"] = entry.area;
    }
    switch (entry.kind) {
    case trace_kind::lookup: {
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(entry.token);
        line["token"] = entry.token;
        line["token_name"] = name_or_null(known != nullptr ? &known->name : nullptr);
        // The JSON library would write a number that is not finite as null, so such a value goes
        // in as text instead.
        if (std::isfinite(entry.value)) {
            line["value"] = entry.value;
        } else {
            line["value"] = value_text(entry.value);
        }
        if (entry.by_host) {
            line["source"] = entry.role;
        }
        break;
    }
    case trace_kind::key_event: {
        const host_catalogue::key_event* known = host_catalogue::key_event_by_number(entry.key_event);
        line["event"] = entry.key_event;
        line["event_name"] = name_or_null(known != nullptr ? &known->name : nullptr);
        line["sent"] = entry.argument;
        break;
    }
    case trace_kind::registration:
        line["name"] = entry.name;
        // A registration carries its type in `argument`, the field that holds the value sent for a
        // key event.
        line["type"] = static_cast<int32_t>(entry.argument);
        break;
    case trace_kind::unregistration:
        line["name"] = entry.name;
        break;
    case trace_kind::load:
    case trace_kind::find:
        line["name"] = entry.name;
        line["answer"] = address_json(entry.answer);
        break;
    case trace_kind::resolve:
        line["name"] = entry.name;
        line["handle"] = address_json(entry.handle);
        line["library"] = entry.library.empty() ? json(nullptr) : json(entry.library);
        line["answer"] = address_json(entry.answer);
        break;
    case trace_kind::release:
        line["handle"] = address_json(entry.handle);
        line["library"] = entry.library.empty() ? json(nullptr) : json(entry.library);
        // For a release the answer is a success flag, not an address: any value other than 0
        // counts as released.
        line["released"] = entry.answer != 0;
        break;
    case trace_kind::sound:
        line["name"] = entry.name;
        break;
    }
    return line;
}

// An entry with sequence 12, frame 3, no gauge, no library, handle 0x6f400000 and a release
// answered with 0 reads "#12 frame 3 (no gauge), ", then the running text, then ":
// FreeLibrary(0x6f400000) failed".
std::string trace_entry_text(const trace_entry& entry)
{
    std::string what;
    switch (entry.kind) {
    case trace_kind::lookup:
        what = (entry.by_host ? "host refreshes " + entry.role + ": " : std::string("lookup_var ")) +
               host_catalogue::describe_token(entry.token) + " = " + value_text(entry.value);
        break;
    case trace_kind::key_event:
        what = "trigger_key_event " + host_catalogue::describe_key_event(entry.key_event) + ", value " +
               std::to_string(entry.argument);
        break;
    case trace_kind::registration:
        what = "register_var_by_name \"" + message_excerpt(entry.name) + "\" type " +
               std::to_string(static_cast<int32_t>(entry.argument));
        break;
    case trace_kind::unregistration:
        what = "unregister_var_by_name \"" + message_excerpt(entry.name) + "\"";
        break;
    case trace_kind::load:
    case trace_kind::find:
        what = std::string(standin::trace_kind_name(entry.kind)) + "(\"" + message_excerpt(entry.name) + "\") = " +
               (entry.answer == 0 ? "null" : address_text(entry.answer));
        break;
    case trace_kind::resolve:
        what = "GetProcAddress(" + handle_text(entry) + ", \"" + message_excerpt(entry.name) + "\") = " +
               (entry.answer == 0 ? "null" : address_text(entry.answer));
        break;
    case trace_kind::release:
        what = "FreeLibrary(" + handle_text(entry) + ")" + (entry.answer != 0 ? "" : " failed");
        break;
    case trace_kind::sound:
        what = "sound library " + message_excerpt(entry.name) + "()";
        break;
    }
    return "#" + std::to_string(entry.sequence) + " frame " + std::to_string(entry.frame) + " " +
           (entry.gauge.empty() ? std::string("(no gauge)") : message_excerpt(entry.gauge)) + ", " + entry.running +
           ": " + what;
}

}  // namespace bench
