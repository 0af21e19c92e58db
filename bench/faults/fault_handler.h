#pragma once

// A module that faults inside the bench (an access violation in its entry
// point or in a callback) ends the program at once with one line naming the
// module, the gauge and the callback, and exit status 1: no debugger is
// started and nothing waits. A vectored exception handler in the Windows
// build (Wine's loader would otherwise swallow a fault in an entry point, and
// an unhandled one starts Wine's debugger), signal handlers natively.

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// Once, before the first module is loaded.
void install_fault_handler();

// A module that breaks its stack pointer ends the Windows process before
// any handler in it can run (the system has no stack to run it on), with
// nothing said. So in the Windows build the program the user started runs a
// copy of itself that does the work, and watches it: should the copy end
// without a word, the watcher writes the line naming the module, the gauge
// and the callback from what the copy kept in memory they share. Returns the
// exit status in the watcher; nothing in the copy that works, natively, and
// when no copy could be started (the work is then done here, unwatched).
std::optional<int> watch_from_outside();

// What a fault should take away before the program ends: the report folder
// being built and its lock file, both made by this run. Empty paths: nothing.
void set_fault_cleanup(const std::filesystem::path& folder, const std::filesystem::path& lock_file);
void clear_fault_cleanup();

// What the bench is calling into; plain characters, for the handler to read.
struct module_call_state {
    bool active = false;
    char module[512] = {};
    char gauge[256] = {};
    const char* phase = nullptr;
};

// While one lives, the bench is calling into `module` for `gauge` in the
// given phase ("loading", "update", ...). The host names the callback itself.
class module_call {
public:
    module_call(const std::string& module, const std::string& gauge, const char* phase);
    ~module_call();
    module_call(const module_call&) = delete;
    module_call& operator=(const module_call&) = delete;

private:
    module_call_state previous_;
};

}  // namespace bench
