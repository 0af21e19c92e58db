// The sound library in each of its situations around a gauge's lives
// (absent, present, appearing, vanishing, a kill with no initialise), and
// a module loaded and unloaded with no gauge at all.
#include "checks.h"
#include "host_state_checks.h"
#include "loader_trace.h"

namespace validator {
namespace {

struct sound_scenario {
    const char* name;
    void (*run)(check_context&, loaded_module&, standin::sound_library_placement&, findings&);
};

// Compares totals, not changes since the last call. A second life that must leave the library
// alone is therefore expected to show the same 1, 1, 1 as the first.
void expect_ledger(const char* scenario, int mapped, int unmapped, int terminated, findings& found)
{
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    if (ledger.attach_count != mapped || ledger.detach_count != unmapped || ledger.terminate_calls != terminated) {
        found.fail(std::string(scenario) + ": the sound library was " + sound_state() + ", expected mapped " +
                   std::to_string(mapped) + ", unmapped " + std::to_string(unmapped) + ", TerminateSounds " +
                   std::to_string(terminated));
    }
}

// The gauge object is released on return, after its kill. With updates at 0 the kill would follow
// directly on initialise.
void life(loaded_module& loaded, int updates)
{
    auto gauge = loaded.create_gauge();
    loaded.service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
    loaded.service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
    for (int i = 0; i < updates; ++i) {
        loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
        loaded.draw(*gauge);
    }
    loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
}

// The loop that runs these takes the library away first, so each entry starts without it and calls
// place() at the moment its situation needs.
const sound_scenario sound_scenarios[] = {
    {"absent",
     [](check_context&, loaded_module& loaded, standin::sound_library_placement&, findings& found) {
         // Nothing is ever placed here, so three updates that may each look for the library must
         // still leave all three counts at 0.
         life(loaded, 3);
         expect_ledger("absent", 0, 0, 0, found);
     }},
    {"present",
     [](check_context&, loaded_module& loaded, standin::sound_library_placement& sound, findings& found) {
         sound.place();
         auto gauge = loaded.create_gauge();
         loaded.service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
         loaded.service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
         // Tested before the first update, since a module that loaded the library only at an
         // update would end with the same ledger totals.
         if (!standin::sound_library_placement::mapped()) {
             found.fail("present: PRE_INITIALIZE did not load the sound library");
         }
         for (int i = 0; i < 3; ++i) {
             loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
             loaded.draw(*gauge);
         }
         loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
         // One mapping for initialise and three updates together: a module that loaded the library
         // again at each update would show more than 1.
         expect_ledger("present", 1, 1, 1, found);
         // A second life after the library has gone: nothing may be
         // resolved from the handle the first kill released.
         sound.take_away();
         life(loaded, 2);
         expect_ledger("present, then gone before a second life", 1, 1, 1, found);
     }},
    {"appearing",
     [](check_context&, loaded_module& loaded, standin::sound_library_placement& sound, findings& found) {
         auto gauge = loaded.create_gauge();
         loaded.service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
         loaded.service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
         // This update runs with no library in place, so the next one has to look again and not
         // rely on what initialise found.
         loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
         sound.place();
         loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
         if (!standin::sound_library_placement::mapped()) {
             found.fail("appearing: the library placed while the gauge ran was not picked up at the next update");
         }
         loaded.draw(*gauge);
         loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
         expect_ledger("appearing", 1, 1, 1, found);
     }},
    {"vanishing",
     [](check_context&, loaded_module& loaded, standin::sound_library_placement& sound, findings& found) {
         sound.place();
         auto gauge = loaded.create_gauge();
         loaded.service(*gauge, PANEL_SERVICE_PRE_INSTALL, "install");
         loaded.service(*gauge, PANEL_SERVICE_PRE_INITIALIZE, "initialise");
         loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
         // The library was already loaded by initialise. Its disappearance must not keep the kill
         // from calling TerminateSounds and releasing it once, hence 1, 1, 1 below.
         sound.take_away();
         loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "update");
         loaded.draw(*gauge);
         loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
         expect_ledger("vanishing", 1, 1, 1, found);
         life(loaded, 2);
         expect_ledger("vanishing, then a second life", 1, 1, 1, found);
     }},
    {"kill without initialise",
     [](check_context&, loaded_module& loaded, standin::sound_library_placement& sound, findings& found) {
         sound.place();
         auto gauge = loaded.create_gauge();
         loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "kill");
         // No service before the kill could have loaded the library, so a count of 1 for each
         // means the kill itself loads it, calls TerminateSounds and releases it.
         expect_ledger("kill without initialise", 1, 1, 1, found);
     }},
};

check_result check_sound_library(check_context& context)
{
    findings found;
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    if (!sound.available()) {
        check_result skipped;
        skipped.status = check_status::skipped;
        skipped.message = "no stand-in sound library to place (give --sound-library)";
        return skipped;
    }
    for (const sound_scenario& scenario : sound_scenarios) {
        context.step(std::string("sound library ") + scenario.name);
        fresh_host();
        sound.take_away();
        {
            // The module lives only to the end of this block, so the test after the block sees the
            // state with the module released.
            auto loaded = load_traced(context.module_file());
            scenario.run(context, *loaded, sound, found);
            // Asked while the module is still loaded, so a library that only the unloading of the
            // module would release is reported as well.
            if (standin::sound_library_placement::mapped()) {
                found.fail(std::string(scenario.name) + ": after the kill the sound library is still loaded (" +
                           sound_state() + ")");
            }
            check_loader_trace(found);
        }
        // A leak that ended with the module has been reported above and does not disturb the next
        // scenario. Only one that outlasts the module ends the loop.
        if (standin::sound_library_placement::mapped()) {
            break;  // what follows would see the leaked library
        }
    }
    if (!loader_trace::supported()) {
        found.note("loader calls are traced in the win32 build; here the ledger of the stand-in library is used");
    }
    found.summary("absent, present, appearing, vanishing, kill alone: loads and releases balance");
    return found.result("lifecycle.sound_library");
}

check_result check_idle_load(check_context& context)
{
    findings found;
    fresh_host();
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    sound.place_if_available();
    {
        context.step("load, module init and deinit, unload");
        auto loaded = load_traced(context.module_file());
        GAUGE_LINKAGE& linkage = loaded->module().linkage();
        {
            activity_scope scope("module init routine");
            // Either routine pointer may be null, in which case that step is passed over.
            if (linkage.module_init != nullptr) {
                linkage.module_init();
            }
        }
        {
            activity_scope scope("module deinit routine");
            if (linkage.module_deinit != nullptr) {
                linkage.module_deinit();
            }
        }
    }
    // One recorded call is enough to fail, so the loop reports the first and stops. With an empty
    // log it does nothing.
    for (const host_call& call : standin::panel_host::get().call_log()) {
        found.fail("loading and unloading with no gauge created called the host during " + call.activity);
        break;
    }
    const standin::host_call_counts& counts = standin::panel_host::get().calls();
    // The totals are tested besides the log, and the sum is 0 only when none of the four kinds of
    // call was counted.
    if (counts.lookups + counts.key_events + counts.registrations + counts.unregistrations != 0) {
        found.fail("loading and unloading with no gauge created made host calls");
    }
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    if (ledger.attach_count != 0 || ledger.terminate_calls != 0 || !loader_trace::calls().empty()) {
        found.fail("loading and unloading with no gauge created touched the sound library (" + sound_state() + ")");
    }
    if (standin::sound_library_placement::mapped()) {
        found.fail("the sound library is still loaded after the module was unloaded");
    }
    // The loaded module object ended with the block above, so a file still mapped here is held by
    // something other than that object.
    if (standin::module_file_mapped(context.module_file())) {
        found.fail("the module stays mapped after the host released it");
    }
    found.summary("load, init and deinit routines, unload: no host call, no sound activity");
    return found.result("lifecycle.idle_load");
}

}  // namespace

std::vector<check_definition> lifecycle_loading_checks()
{
    // The names repeat the strings the checks hand to found.result, so a rename has to be made in
    // both places.
    return {
        {"lifecycle.sound_library", "sound library absent, present, appearing, vanishing: balanced after kill",
         check_needs::loaded_module, check_sound_library},
        {"lifecycle.idle_load", "load and unload with no gauge created touches nothing", check_needs::loaded_module,
         check_idle_load},
    };
}

}  // namespace validator
