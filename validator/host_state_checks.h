#pragma once

// The host's state around a check: made clean, a module loaded with its
// loader calls traced, variables set in bulk, and what a kill and the
// loader trace must leave behind.
#include "check_result.h"
#include "loaded_module.h"
#include "sound_library_placement.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace validator {

// Empties the host's stores and call log, restores its panel table and
// clears the loader trace.
void fresh_host();

// Loads a module and, in the win32 build, traces its loader calls.
std::unique_ptr<loaded_module> load_traced(const std::filesystem::path& file);

// The stand-in sound library placed in and taken from the check's working
// folder, where a module's LoadLibraryA("GaugeSound") finds it.
standin::sound_library_placement sound_in_working_folder(const std::filesystem::path& stand_in);

// A module loaded on a clean host, the stand-in sound library placed
// beside it first where one is available. The module goes before the
// library does.
struct module_on_fresh_host {
    standin::sound_library_placement sound;
    std::unique_ptr<loaded_module> loaded;
};
module_on_fresh_host load_on_fresh_host(const std::filesystem::path& module_file,
                                        const std::filesystem::path& sound_stand_in);

void set_variables(const std::vector<int32_t>& tokens, double value);

// What a kill must leave behind: names withdrawn, the sound library
// released, the panel table untouched.
void check_after_kill(loaded_module& loaded, const std::string& when, findings& found);

// Faults in the loader trace: stale handles, other libraries, loads not
// given back. Empty when the trace is not available.
void check_loader_trace(findings& found);

std::string sound_state();  // "mapped 1, unmapped 0, TerminateSounds 1" from the ledger

}  // namespace validator
