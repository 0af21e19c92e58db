/*
 * Keeps a bounded, numbered record of the calls between gauge modules and their host. Loader and
 * sound calls come in through the exported observer record, while panel calls and the host's own
 * refreshes enter through panel_call and host_refresh. Each entry is stamped with the gauge and
 * callback running at that moment, then goes to add, which numbers it, shows it to the sink and
 * queues it. Nothing is recorded until start, and stop leaves the queue readable.
 */
#include "call_trace.h"

#include "call_observer.h"
#include "callback_site.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#define HOST_EXPORT_DATA __declspec(dllexport)
#else
#define HOST_EXPORT_DATA __attribute__((visibility("default")))
#endif

namespace {

// Translates the observer's integer kinds into trace kinds; a kind outside the four is dropped
// without an entry.
void observed_loader_call(int32_t kind, const char* name, const void* handle, const void* answer)
{
    standin::trace_kind traced = standin::trace_kind::load;
    switch (kind) {
    case GAUGE_LOADER_LOAD: traced = standin::trace_kind::load; break;
    case GAUGE_LOADER_FIND: traced = standin::trace_kind::find; break;
    case GAUGE_LOADER_RESOLVE: traced = standin::trace_kind::resolve; break;
    case GAUGE_LOADER_RELEASE: traced = standin::trace_kind::release; break;
    default: return;
    }
    standin::call_trace::loader_call(traced, name, handle, answer);
}

void observed_sound_call(const char* entry_point)
{
    standin::call_trace::sound_call(entry_point);
}

}  // namespace

extern "C" {
// C linkage keeps the symbol's plain name, which a module's loader looks up with dlsym. The flag
// starts at 0, so that loader skips the call altogether until start sets it.
HOST_EXPORT_DATA gauge_call_observer_record gauge_call_observer = {0, observed_loader_call, observed_sound_call};
}

namespace standin {
namespace {

std::deque<trace_entry>& kept_entries()
{
    static std::deque<trace_entry> entries;
    return entries;
}

std::function<void(const trace_entry&)>& sink()
{
    static std::function<void(const trace_entry&)> function;
    return function;
}

// The library each handle was answered for, so that a resolve or release
// names it; bounded, as a hostile module may ask for any number of names.
std::map<uint64_t, std::string>& library_names()
{
    static std::map<uint64_t, std::string> names;
    return names;
}

constexpr size_t longest_name = 260;
constexpr size_t most_library_names = 256;

// A name a module passed: any pointer below 64 KiB is an ordinal (or null),
// and a name is read no further than a path can reach.
std::string name_passed(const char* name)
{
    auto at = reinterpret_cast<uintptr_t>(name);
    if (name == nullptr) {
        return "(null)";
    }
    // An ordinal is a number in a pointer's place and must not be dereferenced: a value of 0x10 is
    // recorded as "#16".
    if (at < 0x10000) {
        std::string ordinal = "#";
        ordinal += std::to_string(at);
        return ordinal;
    }
    return std::string(name, strnlen(name, longest_name));
}

const char* callback_running(const char* callback)
{
    return callback != nullptr ? callback : "?";
}

// The service or callback running, from what the host named for its fault handler.
void fill_running(trace_entry& entry)
{
    const callback_site& site = current_callback_site();
    entry.gauge = current_trace_gauge != nullptr ? *current_trace_gauge : std::string();
    entry.element = site.element;
    entry.area = site.area;
    // The text is compared, not the pointer. The order of the tests decides the wording: a site
    // with both an area and an element is described by its area. Areas count from 1 and elements
    // from 0, so element 0 is a real element but area 0 means none.
    if (site.callback != nullptr && std::strcmp(site.callback, "service callback") == 0) {
        entry.service = site.service;
        entry.running = trace_service_name(site.service);
    } else if (site.area >= 1) {
        entry.running = callback_running(site.callback);
        entry.running += " of area ";
        entry.running += std::to_string(site.area);
    } else if (site.element >= 0 && site.callback != nullptr) {
        entry.running = site.callback;
        entry.running += " of element ";
        entry.running += std::to_string(site.element);
    } else if (site.element >= 0) {
        // An element without a callback means the host itself is reading a value for it.
        entry.running = "host refresh of element ";
        entry.running += std::to_string(site.element);
    } else if (site.callback != nullptr) {
        entry.running = site.callback;
    } else {
        entry.running = "outside every callback";
    }
}

}  // namespace

const char* trace_kind_name(trace_kind kind)
{
    switch (kind) {
    case trace_kind::lookup: return "lookup";
    case trace_kind::key_event: return "key event";
    case trace_kind::registration: return "registration";
    case trace_kind::unregistration: return "unregistration";
    case trace_kind::load: return "LoadLibraryA";
    case trace_kind::find: return "GetModuleHandleA";
    case trace_kind::resolve: return "GetProcAddress";
    case trace_kind::release: return "FreeLibrary";
    case trace_kind::sound: return "sound";
    }
    // Reached only by a value outside the enumerators handled above.
    return "?";
}

std::string trace_service_name(int32_t service_id)
{
    switch (service_id) {
    case 2: return "install";
    case 4: return "initialise";
    case 6: return "update";
    case 10: return "draw";
    case 12: return "kill";
    default: {
        std::string name = "service ";
        name += std::to_string(service_id);
        return name;
    }
    }
}

void call_trace::start(size_t kept)
{
    // At least one entry is kept, even for start(0). Entries from an earlier run stay, but the
    // oldest go, counted as dropped, until the rest fit the new limit.
    kept_ = std::max<size_t>(1, kept);
    while (kept_entries().size() > kept_) {
        kept_entries().pop_front();
        ++dropped_;
    }
    on_ = true;
    gauge_call_observer.on = 1;
}

void call_trace::stop()
{
    on_ = false;
    gauge_call_observer.on = 0;
}

void call_trace::clear()
{
    // The sequence number is not reset, so a reader's last seen number still works with after.
    // Library names are forgotten too: a handle loaded earlier is traced without its library until
    // a load or find answers it again.
    kept_entries().clear();
    library_names().clear();
    dropped_ = 0;
}

void call_trace::set_sink(std::function<void(const trace_entry&)> function)
{
    sink() = std::move(function);
}

const std::deque<trace_entry>& call_trace::entries()
{
    return kept_entries();
}

std::vector<trace_entry> call_trace::after(uint64_t after, size_t most)
{
    const auto& entries = kept_entries();
    // add appends rising sequence numbers, so the queue is sorted and can be searched by halves.
    // With 5 to 9 kept, after(6, 2) gives 7 and 8; after(3, 2) gives 5 and 6, passing over the
    // dropped 4.
    auto first = std::upper_bound(entries.begin(), entries.end(), after,
                                  [](uint64_t sequence, const trace_entry& entry) { return sequence < entry.sequence; });
    std::vector<trace_entry> found;
    for (auto entry = first; entry != entries.end() && found.size() < most; ++entry) {
        found.push_back(*entry);
    }
    return found;
}

void call_trace::add(trace_entry entry)
{
    entry.sequence = ++sequence_;
    entry.frame = frame_;
    // The sink sees each entry before it is queued, so entries() read from inside the sink does
    // not yet hold it. It also sees entries the queue later drops.
    if (sink()) {
        sink()(entry);
    }
    auto& entries = kept_entries();
    entries.push_back(std::move(entry));
    // One removal is enough, since start has already trimmed the queue to the limit and each call
    // adds one entry.
    if (entries.size() > kept_) {
        entries.pop_front();
        ++dropped_;
    }
}

void call_trace::panel_call(trace_kind kind, int32_t token, double value, uint32_t key_event, uint32_t argument,
                            const char* name)
{
    if (!on_) {
        return;
    }
    trace_entry entry;
    entry.kind = kind;
    fill_running(entry);
    entry.token = token;
    entry.value = value;
    entry.key_event = key_event;
    entry.argument = argument;
    // Only these two kinds read the name; for the others the pointer is left untouched.
    if (kind == trace_kind::registration || kind == trace_kind::unregistration) {
        entry.name = name_passed(name);
    }
    add(std::move(entry));
}

void call_trace::host_refresh(int32_t token, double value, const char* role)
{
    if (!on_) {
        return;
    }
    trace_entry entry;
    entry.kind = trace_kind::lookup;
    // Tells the host's own lookup apart from one a module made, which has the same kind.
    entry.by_host = true;
    fill_running(entry);
    entry.token = token;
    entry.value = value;
    entry.role = role != nullptr ? role : "";
    add(std::move(entry));
}

void call_trace::loader_call(trace_kind kind, const char* name, const void* handle, const void* answer)
{
    if (!on_) {
        return;
    }
    trace_entry entry;
    entry.kind = kind;
    fill_running(entry);
    entry.handle = reinterpret_cast<uintptr_t>(handle);
    entry.answer = reinterpret_cast<uintptr_t>(answer);
    auto& libraries = library_names();
    switch (kind) {
    case trace_kind::load:
    case trace_kind::find:
        entry.name = name_passed(name);
        // A failed call answers 0 and names no library. Once 256 handles are known, new ones are
        // not added, but a known handle can still take a new name, as when the loader reuses its
        // value.
        if (entry.answer != 0 && (libraries.size() < most_library_names || libraries.contains(entry.answer))) {
            libraries[entry.answer] = entry.name;
        }
        break;
    case trace_kind::resolve:
        entry.name = name_passed(name);
        [[fallthrough]];
    default:
        // Resolve and release both carry a handle given out earlier: if a load of "GaugeSound"
        // answered 0x5000, a resolve on 0x5000 is traced with that library. An unknown handle
        // leaves the field empty. Release keeps the name in the map, so further releases of the
        // same handle are still named.
        if (auto known = libraries.find(entry.handle); known != libraries.end()) {
            entry.library = known->second;
        }
        break;
    }
    add(std::move(entry));
}

void call_trace::sound_call(const char* entry_point)
{
    if (!on_) {
        return;
    }
    trace_entry entry;
    entry.kind = trace_kind::sound;
    fill_running(entry);
    entry.name = name_passed(entry_point);
    add(std::move(entry));
}

}  // namespace standin
