#pragma once

// One trace of every call the modules make, in the order they make them:
// their calls through the panel table, their calls of the Windows loader,
// their calls into the sound library, and beside them the host's own
// refreshes of element sources, marked as the host's. Each entry carries one
// sequence number counted across the whole panel, the gauge whose code was
// running, the service or callback running, and the frame.
//
// Off unless started: then every recorder returns after reading one flag,
// and the loader and sound stand-ins read one word of the exported observer.
// The modules' callbacks carry no host pointer, so there is one trace per
// process, as there is one host.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace standin {

enum class trace_kind : uint8_t {
    lookup,          // lookup_var, or the host's refresh of an element source (by_host)
    key_event,       // trigger_key_event
    registration,    // register_var_by_name
    unregistration,  // unregister_var_by_name
    load,            // LoadLibraryA
    find,            // GetModuleHandleA
    resolve,         // GetProcAddress
    release,         // FreeLibrary
    sound,           // a call into the sound library
};

// "lookup", "key event", ..., "LoadLibraryA", ..., "sound": as the trace's text and JSON name kinds.
const char* trace_kind_name(trace_kind kind);

struct trace_entry {
    uint64_t sequence = 0;
    int64_t frame = 0;
    trace_kind kind = trace_kind::lookup;
    bool by_host = false;  // the host's refresh of an element source, not a call of the module's
    std::string gauge;     // the gauge whose code ran; empty outside every gauge
    std::string running;   // "update", "needle callback of element 2", "mouse handler of area 1", ...
    int32_t service = -1;  // the service id running, -1 in a callback or handler
    int32_t element = -1;  // the element whose callback (or refresh) ran, from 0
    int32_t area = -1;     // the mouse area whose handler ran, from 1
    int32_t token = 0;     // lookups
    double value = 0;      // lookups: the value the record holds on return
    uint32_t key_event = 0;
    uint32_t argument = 0;  // key events: the value sent; registrations: the type
    std::string name;       // the variable's name, the library asked for, the entry point, the sound entry point
    std::string role;       // refreshes: the source refreshed ("value", "x", ...)
    uint64_t handle = 0;    // resolve, release: the handle passed
    uint64_t answer = 0;    // load, find: the handle; resolve: the address; release: nonzero when released
    std::string library;    // resolve, release: the library the handle was answered for, when the trace saw it
};

class call_trace {
public:
    static constexpr size_t default_kept = 50'000;

    static bool on() { return on_; }
    // Recording from now on; the latest `kept` entries stay readable.
    static void start(size_t kept = default_kept);
    static void stop();
    // Forgets the entries kept; the sequence carries on, so that numbers never repeat.
    static void clear();

    // Each entry is also handed here as it is made (a file written as the run goes).
    static void set_sink(std::function<void(const trace_entry&)> sink);
    static void set_frame(int64_t frame) { frame_ = frame; }
    static int64_t frame() { return frame_; }

    static const std::deque<trace_entry>& entries();
    // Entries with a sequence number above `after`, oldest first, at most `most`.
    static std::vector<trace_entry> after(uint64_t after, size_t most);
    static uint64_t last_sequence() { return sequence_; }
    // Entries made and no longer kept.
    static uint64_t dropped() { return dropped_; }

    // The recorders. Each returns at once while the trace is off.
    static void panel_call(trace_kind kind, int32_t token, double value, uint32_t key_event, uint32_t argument,
                           const char* name);
    static void host_refresh(int32_t token, double value, const char* role);
    static void loader_call(trace_kind kind, const char* name, const void* handle, const void* answer);
    static void sound_call(const char* entry_point);

private:
    static void add(trace_entry entry);

    static inline bool on_ = false;
    static inline int64_t frame_ = 0;
    static inline uint64_t sequence_ = 0;
    static inline uint64_t dropped_ = 0;
    static inline size_t kept_ = default_kept;
};

// The gauge whose code the host runs meanwhile, named in the trace: a
// pointer set and restored, so that it costs nothing while the trace is off.
inline const std::string* current_trace_gauge = nullptr;

class trace_gauge_scope {
public:
    explicit trace_gauge_scope(const std::string* gauge) : previous_(current_trace_gauge) { current_trace_gauge = gauge; }
    ~trace_gauge_scope() { current_trace_gauge = previous_; }
    trace_gauge_scope(const trace_gauge_scope&) = delete;
    trace_gauge_scope& operator=(const trace_gauge_scope&) = delete;

private:
    const std::string* previous_;
};

// The service's name as the trace gives it: "install", ..., "kill", "service 7".
std::string trace_service_name(int32_t service_id);

}  // namespace standin
