#pragma once

#include "gauge_records.h"
#include "sound_ledger.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct key_event_record {
    uint32_t key_event;
    uint32_t value;
};

struct named_variable {
    std::string name;
    int32_t var_type;
    uint32_t value;
};

struct host_call_counts {
    int lookups = 0;
    int key_events = 0;
    int registrations = 0;
    int unregistrations = 0;
};

enum class host_call_kind { key_event, lookup, registration, unregistration };

// One call a module made through the panel table.
struct host_call {
    host_call_kind kind;
    std::string activity;   // what the host was doing: "install", "draw", "handler of mouse area 1", ...
    int32_t token = 0;      // lookups
    uint32_t key_event = 0;
    std::string name;       // registrations and unregistrations; "(null)" for none
    uint64_t serial = 0;    // which activity: every activity_scope has its own
};

// The host side of the panel table: a store of variable values by token, an
// ordered log of key events, a registry of named 32-bit words, and an
// ordered log of every call a module made through the table, each with the
// activity the host was in.
//
// The module's callbacks carry no host pointer, so there is one host per
// process; tests reset it between cases.
class panel_host {
public:
    static panel_host& get();

    // Empties the stores, the logs, the call counts and the sound ledger.
    // The activity and its serial carry on, so that serials never repeat.
    void reset();

    void set_variable(int32_t token, double value);
    double variable(int32_t token) const;  // 0 for a token never set
    const std::map<int32_t, double>& variables() const { return variables_; }

    const std::vector<key_event_record>& key_events() const { return key_events_; }
    void clear_key_events() { key_events_.clear(); }

    std::optional<uint32_t> read_named(std::string_view name) const;
    bool write_named(std::string_view name, uint32_t value);  // as another party would
    std::vector<named_variable> named_variables() const;

    // Names still registered by the module about to unload are withdrawn, so
    // that nobody reads a word of unmapped memory; returns them.
    std::vector<std::string> forget_names_of(const void* module_token);
    std::vector<std::string> names_registered_by(const void* module_token) const;
    void set_active_module(const void* module_token) { active_module_ = module_token; }
    const void* active_module() const { return active_module_; }

    // What the host is doing, named for the call log and for whoever reports
    // a module's calls; set by an activity_scope. A new activity, even one
    // of the same name, has a serial of its own.
    void set_activity(std::string activity)
    {
        activity_ = std::move(activity);
        ++activity_serial_;
    }
    const std::string& activity() const { return activity_; }
    uint64_t activity_serial() const { return activity_serial_; }

    // The calls modules made through the panel table since the last reset,
    // in order; the first `call_log_limit` only, so that a long run does not
    // grow it (the counts below go on counting). A program that reads the
    // log call by call, as the validator does, keeps more.
    static constexpr size_t default_call_log_limit = 4096;
    void set_call_log_limit(size_t calls) { call_log_limit_ = calls; }
    const std::vector<host_call>& call_log() const { return call_log_; }
    size_t call_log_mark() const { return call_log_.size(); }
    std::vector<host_call> calls_since(size_t mark) const;

    // Calls of every kind since the last reset: the modules' calls through
    // the table and the host's own refreshes of element sources.
    const host_call_counts& calls() const { return calls_; }
    // Tokens of the lookups since the last reset, in call order; the first
    // `looked_up_tokens_kept` only, so that long runs do not grow it.
    static constexpr size_t looked_up_tokens_kept = 4096;
    const std::vector<int32_t>& looked_up_tokens() const { return looked_up_tokens_; }
    // For a caller that reads the lookups call by call (the live workbench's
    // log), so that the cap does not end its log.
    void clear_looked_up_tokens() { looked_up_tokens_.clear(); }
    // The one table handed to every module, and whether any module wrote
    // into it: empty when it is as the host wrote it.
    GAUGE_PANEL_TABLE* table() { return &table_; }
    std::string table_damage() const;
    void restore_table() { table_ = pristine_table_; }

    // The sound stand-in's counts for this process.
    static gauge_sound_ledger_record sound_ledger();

    // Entered through the panel table: each call is logged, then handled.
    // `name` null: a call that names nothing.
    void log_call(host_call_kind kind, int32_t token, uint32_t key_event, const char* name);
    int32_t on_trigger_key_event(uint32_t key_event, uint32_t value);
    int32_t on_register(void* word, int32_t var_type, const char* name);
    void on_lookup(MODULE_VAR* variable);
    int32_t on_unregister(const char* name);

private:
    panel_host();

    struct registration {
        void* word;
        int32_t var_type;
        const void* module_token;
    };

    GAUGE_PANEL_TABLE table_{};
    GAUGE_PANEL_TABLE pristine_table_{};
    std::map<int32_t, double> variables_;
    std::vector<key_event_record> key_events_;
    std::map<std::string, registration, std::less<>> named_;
    host_call_counts calls_;
    std::vector<int32_t> looked_up_tokens_;
    const void* active_module_ = nullptr;
    std::vector<host_call> call_log_;
    size_t call_log_limit_ = default_call_log_limit;
    std::string activity_ = "idle";
    uint64_t activity_serial_ = 0;
};

}  // namespace standin
