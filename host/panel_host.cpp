/*
 * Answers the calls modules make through the panel table and keeps what they leave behind. Each
 * function in the table fetches the single host, appends to its capped log, tells the call trace
 * and leaves the work to a handler, which updates counts and stores. Registered names point at
 * words in the caller's memory, so reads and writes go straight there. The active module and
 * activity must be set before a module runs, since names and log entries are stamped with them.
 */
#include "panel_host.h"

#include "call_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define HOST_EXPORT_DATA __declspec(dllexport)
#else
#define HOST_EXPORT_DATA __attribute__((visibility("default")))
#endif

extern "C" {
HOST_EXPORT_DATA gauge_sound_ledger_record gauge_sound_ledger = {};
}

namespace standin {
namespace {

// The entries of the table: a module may pass anything, null included.
int32_t GAUGE_CALL trigger_key_event(uint32_t key_event, uint32_t value)
{
    panel_host& host = panel_host::get();
    host.log_call(host_call_kind::key_event, 0, key_event, nullptr);
    call_trace::panel_call(trace_kind::key_event, 0, 0, key_event, value, nullptr);
    return host.on_trigger_key_event(key_event, value);
}

int32_t GAUGE_CALL register_var_by_name(void* word, int32_t var_type, const char* name)
{
    panel_host& host = panel_host::get();
    // The log stores text, so a null name is spelled out; the handler gets the raw pointer and
    // refuses it with -1.
    host.log_call(host_call_kind::registration, 0, 0, name != nullptr ? name : "(null)");
    call_trace::panel_call(trace_kind::registration, 0, 0, 0, static_cast<uint32_t>(var_type), name);
    return host.on_register(word, var_type, name);
}

void GAUGE_CALL lookup_var(MODULE_VAR* variable)
{
    panel_host& host = panel_host::get();
    host.log_call(host_call_kind::lookup, variable != nullptr ? variable->token : 0, 0, nullptr);
    // A null record is still logged and traced, as token 0, but does not reach the handler and so
    // is not counted as a lookup.
    if (variable != nullptr) {
        host.on_lookup(variable);
    }
    // Traced after the handler, unlike the other entries, because the answer exists only once the
    // value is filled in.
    call_trace::panel_call(trace_kind::lookup, variable != nullptr ? variable->token : 0,
                           variable != nullptr ? variable->value : 0.0, 0, 0, nullptr);
}

int32_t GAUGE_CALL unregister_var_by_name(const char* name)
{
    panel_host& host = panel_host::get();
    host.log_call(host_call_kind::unregistration, 0, 0, name != nullptr ? name : "(null)");
    call_trace::panel_call(trace_kind::unregistration, 0, 0, 0, 0, name);
    return host.on_unregister(name);
}

}  // namespace

panel_host& panel_host::get()
{
    static panel_host host;
    return host;
}

panel_host::panel_host()
{
    table_.trigger_key_event = trigger_key_event;
    table_.register_var_by_name = register_var_by_name;
    table_.lookup_var = lookup_var;
    table_.unregister_var_by_name = unregister_var_by_name;
    // Copied last: a copy taken before the entries were filled would make table_damage report an
    // untouched table and restore_table empty it.
    pristine_table_ = table_;
}

void panel_host::reset()
{
    variables_.clear();
    key_events_.clear();
    named_.clear();
    calls_ = {};
    looked_up_tokens_.clear();
    // Names registered from here on belong to the null token until set_active_module is called
    // again.
    active_module_ = nullptr;
    call_log_.clear();
    gauge_sound_ledger = {};
}

void panel_host::log_call(host_call_kind kind, int32_t token, uint32_t key_event, const char* name)
{
    // Past the limit nothing is built, so that a long run pays nothing for the log.
    if (call_log_.size() < call_log_limit_) {
        call_log_.push_back({kind, activity_, token, key_event, name != nullptr ? name : "", activity_serial_});
    }
}

std::vector<host_call> panel_host::calls_since(size_t mark) const
{
    // A mark beyond the end, such as one taken before a reset, is clamped: mark 10 with 4 entries
    // gives an empty list.
    return {call_log_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, call_log_.size())), call_log_.end()};
}

std::string panel_host::table_damage() const
{
    const auto* now = reinterpret_cast<const unsigned char*>(&table_);
    const auto* then = reinterpret_cast<const unsigned char*>(&pristine_table_);
    // Stops at the first differing byte, so only the lowest damaged offset is reported.
    for (size_t i = 0; i < sizeof table_; ++i) {
        if (now[i] != then[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "the host's panel table was written at offset 0x%zx", i);
            return text;
        }
    }
    return "";
}

void panel_host::set_variable(int32_t token, double value)
{
    variables_[token] = value;
}

double panel_host::variable(int32_t token) const
{
    // Searching instead of indexing keeps a read from adding a zero entry to the store.
    auto found = variables_.find(token);
    return found == variables_.end() ? 0.0 : found->second;
}

std::optional<uint32_t> panel_host::read_named(std::string_view name) const
{
    auto found = named_.find(name);
    if (found == named_.end()) {
        return std::nullopt;
    }
    uint32_t value;
    // Reads the word as it is now, so its module must still be mapped; copying bytes asks nothing
    // of its alignment.
    std::memcpy(&value, found->second.word, sizeof value);
    return value;
}

bool panel_host::write_named(std::string_view name, uint32_t value)
{
    auto found = named_.find(name);
    if (found == named_.end()) {
        return false;
    }
    std::memcpy(found->second.word, &value, sizeof value);
    return true;
}

std::vector<named_variable> panel_host::named_variables() const
{
    std::vector<named_variable> all;
    for (const auto& [name, entry] : named_) {
        // The dereference holds because the name comes from the map being walked.
        all.push_back({name, entry.var_type, *read_named(name)});
    }
    return all;
}

std::vector<std::string> panel_host::forget_names_of(const void* module_token)
{
    std::vector<std::string> forgotten;
    for (auto entry = named_.begin(); entry != named_.end();) {
        if (entry->second.module_token == module_token) {
            // The name is copied out first, since erasing the entry destroys it.
            forgotten.push_back(entry->first);
            entry = named_.erase(entry);
        } else {
            ++entry;
        }
    }
    return forgotten;
}

std::vector<std::string> panel_host::names_registered_by(const void* module_token) const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : named_) {
        if (entry.module_token == module_token) {
            names.push_back(name);
        }
    }
    return names;
}

gauge_sound_ledger_record panel_host::sound_ledger()
{
    return gauge_sound_ledger;
}

int32_t panel_host::on_trigger_key_event(uint32_t key_event, uint32_t value)
{
    ++calls_.key_events;
    key_events_.push_back({key_event, value});
    return 0;
}

// A second registration of a name replaces the first; the host accepts
// every name and returns 0, which no module examines.
int32_t panel_host::on_register(void* word, int32_t var_type, const char* name)
{
    ++calls_.registrations;
    if (word == nullptr || name == nullptr) {
        return -1;
    }
    // The key is a copy, so the caller's name need not outlive the call, but the word is kept by
    // address and must. Ownership passes to the active module.
    named_[std::string(name)] = {word, var_type, active_module_};
    return 0;
}

// Unknown tokens, and token 0, read as 0.
void panel_host::on_lookup(MODULE_VAR* variable)
{
    ++calls_.lookups;
    if (looked_up_tokens_.size() < looked_up_tokens_kept) {
        looked_up_tokens_.push_back(variable->token);
    }
    variable->value = variable->token == 0 ? 0.0 : this->variable(variable->token);
}

int32_t panel_host::on_unregister(const char* name)
{
    ++calls_.unregistrations;
    if (name == nullptr) {
        return -1;
    }
    // Erase removes one entry or none, so withdrawing the same name twice gives 0, then -1.
    return named_.erase(std::string(name)) == 1 ? 0 : -1;
}

}  // namespace standin
