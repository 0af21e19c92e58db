#pragma once

// A module loaded on the stand-in host for checking: its chain and mouse
// list walked once, gauges created with the validator's text buffers and
// named activities, its callbacks and handlers callable in any state, and
// the tokens it reads.
#include "gauge_instance.h"
#include "gauge_module.h"
#include "host_scopes.h"
#include "panel_host.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace validator {

using standin::activity_scope;
using standin::describe_element;
using standin::host_call;
using standin::host_call_kind;

// Every call a module makes is kept, so that a check reads them all; wide
// guards, so that even a long overrun lands on guard bytes and is measured.
inline constexpr size_t validator_call_log_limit = 1000000;
inline constexpr standin::gauge_options validator_gauge_options{
    .text_buffer_size = standin::host_text_buffer_size, .text_guard_size = 4096, .name_activities = true};

class loaded_module {
public:
    // Not copyable: it owns the module and the gauge that drives it.
    explicit loaded_module(const std::filesystem::path& file);
    ~loaded_module();

    standin::gauge_module& module() { return *module_; }
    GAUGEHDR& header() { return module_->header(); }
    const std::vector<ELEMENT_HEADER*>& chain() const { return out_of_life_->chain(); }
    std::vector<const MOUSERECT*> child_areas() const { return out_of_life_->child_areas(); }

    // A gauge created from this module; services go through it.
    std::unique_ptr<standin::gauge_instance> create_gauge();
    void service(standin::gauge_instance& gauge, int32_t service_id, const std::string& activity);

    // Every element's callbacks in chain order with no service before them,
    // each string with a buffer of `text_buffer_size` bytes: callable in any
    // state of a gauge's life, or with no gauge at all.
    std::vector<standin::element_state> draw_elements(uint32_t text_buffer_size = standin::host_text_buffer_size);
    // PRE_DRAW, then the elements.
    std::vector<standin::element_state> draw(standin::gauge_instance& gauge,
                                             uint32_t text_buffer_size = standin::host_text_buffer_size);
    // Calls the handler of a child area (from 0) at its centre; its result.
    int32_t click_area(size_t child_index);

private:
    std::unique_ptr<standin::gauge_module> module_;
    // Never serviced: drives callbacks and handlers outside any gauge's life.
    std::unique_ptr<standin::gauge_instance> out_of_life_;
};

// The tokens a module reads: its variable list (seen through lookup_var at
// an update) and every element source token.
struct module_tokens {
    std::vector<int32_t> variable_list;  // in lookup order
    std::vector<int32_t> element_sources;
    std::vector<int32_t> all() const;     // both, each once
};
module_tokens discover_tokens(loaded_module& loaded);

}  // namespace validator
