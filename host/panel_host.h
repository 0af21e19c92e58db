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

// The host side of the panel table: a store of variable values by token, an
// ordered log of key events and a registry of named 32-bit words.
//
// The module's callbacks carry no host pointer, so there is one host per
// process; tests reset it between cases.
class panel_host {
public:
    static panel_host& get();

    // Empties the stores, the logs, the call counts and the sound ledger.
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

    const host_call_counts& calls() const { return calls_; }
    // Tokens of the lookups since the last reset, in call order; the first
    // `looked_up_tokens_kept` only, so that long runs do not grow it.
    static constexpr size_t looked_up_tokens_kept = 4096;
    const std::vector<int32_t>& looked_up_tokens() const { return looked_up_tokens_; }
    // For a caller that reads the lookups call by call (the live workbench's
    // log), so that the cap does not end its log.
    void clear_looked_up_tokens() { looked_up_tokens_.clear(); }
    GAUGE_PANEL_TABLE* table() { return &table_; }

    // The sound stand-in's counts for this process.
    static gauge_sound_ledger_record sound_ledger();

    // Called through the panel table.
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
    std::map<int32_t, double> variables_;
    std::vector<key_event_record> key_events_;
    std::map<std::string, registration, std::less<>> named_;
    host_call_counts calls_;
    std::vector<int32_t> looked_up_tokens_;
    const void* active_module_ = nullptr;
};

}  // namespace standin
