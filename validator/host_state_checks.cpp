/*
 * Prepares the panel host for a check and judges what a module leaves behind in it. The host and
 * the loader trace are shared by the whole process, so fresh_host must run before a module is
 * loaded: clearing afterwards would drop calls already traced. load_on_fresh_host keeps that
 * order. The two check functions add to the findings they are given and leave the verdict to the
 * caller.
 */
#include "host_state_checks.h"

#include "loader_trace.h"

namespace validator {

void fresh_host()
{
    standin::panel_host::get().reset();
    // Without this, a write one module made to the table could be reported by check_after_kill
    // against the next module.
    standin::panel_host::get().restore_table();
    loader_trace::clear();
}

std::unique_ptr<loaded_module> load_traced(const std::filesystem::path& file)
{
    auto loaded = std::make_unique<loaded_module>(file);
    std::string problem = loader_trace::attach(&loaded->module().linkage());
    // On this throw the unique_ptr unloads the module again, so the caller is never left with one
    // that is loaded but untraced.
    if (!problem.empty()) {
        throw std::runtime_error(problem);
    }
    return loaded;
}

standin::sound_library_placement sound_in_working_folder(const std::filesystem::path& stand_in)
{
    // The working folder is read at the moment of the call, so a later change of folder does not
    // move the placement.
    return {stand_in, std::filesystem::current_path()};
}

module_on_fresh_host load_on_fresh_host(const std::filesystem::path& module_file,
                                        const std::filesystem::path& sound_stand_in)
{
    fresh_host();
    // The module pointer starts null because the library has to be in place before the module is
    // loaded.
    module_on_fresh_host setup{sound_in_working_folder(sound_stand_in), nullptr};
    setup.sound.place_if_available();
    setup.loaded = load_traced(module_file);
    return setup;
}

void set_variables(const std::vector<int32_t>& tokens, double value)
{
    for (int32_t token : tokens) {
        standin::panel_host::get().set_variable(token, value);
    }
}

std::string sound_state()
{
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    return "mapped " + std::to_string(ledger.attach_count) + ", unmapped " + std::to_string(ledger.detach_count) +
           ", TerminateSounds " + std::to_string(ledger.terminate_calls);
}

// Does not send the kill itself: the caller must have sent PRE_KILL first, or names still rightly
// in use are reported.
void check_after_kill(loaded_module& loaded, const std::string& when, findings& found)
{
    for (const std::string& name : loaded.module().registered_names()) {
        found.fail("after " + when + " the name \"" + name +
                   "\" is still registered; a module withdraws its names at PRE_KILL");
    }
    if (standin::sound_library_placement::mapped()) {
        found.fail("after " + when + " the sound library is still loaded (" + sound_state() +
                   "); a kill releases what the gauge bound");
    }
    // An empty string means the table is intact.
    std::string damage = standin::panel_host::get().table_damage();
    if (!damage.empty()) {
        found.fail(damage + "; a module never writes to the host's table");
    }
}

void check_loader_trace(findings& found)
{
    if (!loader_trace::supported()) {
        return;
    }
    int loads = 0;
    int releases = 0;
    for (const loader_call& call : loader_trace::calls()) {
        // The tests in this loop are independent, so one call can give more than one finding.
        if (call.stale) {
            found.fail(std::string(loader_call_name(call.kind)) + (call.kind == loader_call_kind::resolve ? " of \"" + call.name + "\"" : "") +
                       " during " + call.activity +
                       " used a handle whose library had been released and unloaded; a released handle names nothing");
        }
        // Only loads and finds are held to the library name, and the match is exact.
        if ((call.kind == loader_call_kind::load || call.kind == loader_call_kind::find) &&
            call.name != "GaugeSound") {
            found.fail(std::string(loader_call_name(call.kind)) + "(\"" + call.name + "\") during " + call.activity +
                       "; the only library a module binds is GaugeSound");
        }
        // A load that failed returned no handle and needs no release, so it is not counted. Finds
        // are not counted either.
        if (call.kind == loader_call_kind::load && call.handle != 0) {
            ++loads;
        }
        if (call.kind == loader_call_kind::release) {
            ++releases;
        }
    }
    if (loads != releases) {
        found.fail("the module loaded the sound library " + std::to_string(loads) + " times and released it " +
                   std::to_string(releases) + " times");
    }
}

}  // namespace validator
