#pragma once

#include "panel_host.h"

#include <string>

namespace standin {

// Names what the host is doing for the calls a module makes meanwhile, and
// restores what was named before.
class activity_scope {
public:
    explicit activity_scope(std::string activity) : previous_(panel_host::get().activity())
    {
        panel_host::get().set_activity(std::move(activity));
    }
    ~activity_scope() { panel_host::get().set_activity(std::move(previous_)); }
    activity_scope(const activity_scope&) = delete;
    activity_scope& operator=(const activity_scope&) = delete;

private:
    std::string previous_;
};

// The module whose code runs meanwhile: the names it registers are its own,
// withdrawn when it unloads.
class active_module_scope {
public:
    explicit active_module_scope(const void* module) { panel_host::get().set_active_module(module); }
    ~active_module_scope() { panel_host::get().set_active_module(nullptr); }
    active_module_scope(const active_module_scope&) = delete;
    active_module_scope& operator=(const active_module_scope&) = delete;
};

}  // namespace standin
