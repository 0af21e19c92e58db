#pragma once

// The validator's side of the stand-in host: a panel table that records
// every call a module makes (and in which activity), a driver that draws a
// chain with wide guard zones after each text buffer, and the sound
// library placed in or taken from the working directory.
#include "gauge_instance.h"
#include "gauge_module.h"
#include "panel_host.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace validator {

enum class host_call_kind { key_event, lookup, registration, unregistration };

struct host_call {
    host_call_kind kind;
    std::string activity;  // what the validator was doing: "install", "draw", "handler 1", ...
    int32_t token = 0;     // lookups
    uint32_t key_event = 0;
    std::string name;      // registrations
    uint64_t serial = 0;   // which activity: each activity_scope has its own
};

// Every call that modules make through the panel table, for all modules of
// the process: the host has one table, as the real one has.
class host_call_log {
public:
    static host_call_log& get();

    void set_activity(std::string activity)
    {
        activity_ = std::move(activity);
        ++serial_;
    }
    const std::string& activity() const { return activity_; }
    uint64_t serial() const { return serial_; }
    const std::vector<host_call>& calls() const { return calls_; }
    size_t mark() const { return calls_.size(); }
    std::vector<host_call> since(size_t mark) const;
    void clear() { calls_.clear(); }
    void record(host_call call);

    // The table handed to modules, and whether any module wrote into it.
    GAUGE_PANEL_TABLE* table() { return &table_; }
    std::string table_damage() const;  // empty when the table is as the host wrote it
    void restore_table() { table_ = pristine_; }

private:
    host_call_log();
    GAUGE_PANEL_TABLE table_{};
    GAUGE_PANEL_TABLE pristine_{};
    std::vector<host_call> calls_;
    std::string activity_ = "idle";
    uint64_t serial_ = 0;
};

// Sets the activity for a scope.
class activity_scope {
public:
    explicit activity_scope(std::string activity);
    ~activity_scope();
    activity_scope(const activity_scope&) = delete;
    activity_scope& operator=(const activity_scope&) = delete;

private:
    std::string previous_;
};

// What one element gave at one draw.
struct element_observation {
    std::vector<double> values;  // as gauge_instance reports them, in callback order
    std::string text;
    bool hidden = false;
    size_t overrun = 0;  // bytes written past the text buffer
};

std::string describe_element(const ELEMENT_HEADER* element, size_t index);
const char* kind_name(int32_t kind);

// A module loaded through the stand-in host, its import table pointing at
// the recording panel table.
class loaded_module {
public:
    explicit loaded_module(const std::filesystem::path& file);
    ~loaded_module();
    loaded_module(const loaded_module&) = delete;
    loaded_module& operator=(const loaded_module&) = delete;

    standin::gauge_module& module() { return *module_; }
    GAUGEHDR& header() { return module_->header(); }
    const std::vector<ELEMENT_HEADER*>& chain() const { return chain_; }
    const std::vector<const MOUSERECT*>& mouse() const { return mouse_; }
    std::vector<const MOUSERECT*> child_areas() const;

    // A gauge created from this module; services go through it.
    std::unique_ptr<standin::gauge_instance> create_gauge();
    void service(standin::gauge_instance& gauge, int32_t service_id, const std::string& activity);

    // Calls every element's callbacks in chain order, as the host's draw does
    // after PRE_DRAW, each string with a buffer of `text_buffer_size` bytes.
    std::vector<element_observation> draw_elements(uint32_t text_buffer_size = 64);
    // PRE_DRAW, then the elements.
    std::vector<element_observation> draw(standin::gauge_instance& gauge, uint32_t text_buffer_size = 64);
    int32_t click_area(size_t child_index);  // calls the handler of a child area directly

private:
    std::unique_ptr<standin::gauge_module> module_;
    std::vector<ELEMENT_HEADER*> chain_;
    std::vector<const MOUSERECT*> mouse_;
    std::vector<std::vector<char>> text_buffers_;
};

// The tokens a module reads: its variable list (seen through lookup_var at
// an update) and every element source token.
struct module_tokens {
    std::vector<int32_t> variable_list;  // in lookup order
    std::vector<int32_t> element_sources;
    std::vector<int32_t> all() const;     // both, each once
};
module_tokens discover_tokens(loaded_module& loaded);

// The sound library stand-in, placed in the working directory where a
// module's LoadLibraryA("GaugeSound") finds it.
class sound_library_place {
public:
    explicit sound_library_place(std::filesystem::path stand_in) : stand_in_(std::move(stand_in)) {}
    bool available() const { return !stand_in_.empty(); }
    void place();
    void place_if_available()
    {
        if (available()) {
            place();
        }
    }
    // Takes the file away; a library still loaded stays loaded.
    void remove();
    static bool mapped();  // is a GaugeSound library mapped in this process?

private:
    std::filesystem::path stand_in_;
};

std::filesystem::path sound_library_file_name();

// Is a module file still mapped in this process?
bool module_file_mapped(const std::filesystem::path& file);

// Where scratch directories are made: the system's temporary folder, or a
// folder the parent made for one worker and removes however the worker ends.
void set_scratch_root(const std::filesystem::path& root);

// A fresh working directory for one check, removed afterwards.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
#if defined(_WIN32)
    void* search_cookie_ = nullptr;  // the directory added to the library search
#endif
};

std::string format_double(double value);  // shortest text that reads back the same: "nan", "-inf", "1e+308"

}  // namespace validator
