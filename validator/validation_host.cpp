#include "validation_host.h"

#include "host_error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#include <unistd.h>
#endif

namespace validator {
namespace {

// Wide guards, so that even a long overrun lands on guard bytes and is measured.
constexpr size_t text_guard_size = 4096;

// Like the other traced functions, it records before it forwards, so the call is in the log even
// if the host's side does not return normally.
int32_t GAUGE_CALL traced_trigger_key_event(uint32_t key_event, uint32_t value)
{
    host_call call{host_call_kind::key_event, host_call_log::get().activity()};
    call.key_event = key_event;
    host_call_log::get().record(call);
    return standin::panel_host::get().on_trigger_key_event(key_event, value);
}

int32_t GAUGE_CALL traced_register(void* word, int32_t var_type, const char* name)
{
    host_call call{host_call_kind::registration, host_call_log::get().activity()};
    // A std::string cannot be built from a null pointer, so the log gets a marker text. The host
    // still receives the pointer exactly as the module passed it.
    call.name = name != nullptr ? name : "(null)";
    host_call_log::get().record(call);
    return standin::panel_host::get().on_register(word, var_type, name);
}

void GAUGE_CALL traced_lookup(MODULE_VAR* variable)
{
    host_call call{host_call_kind::lookup, host_call_log::get().activity()};
    // A null variable is logged as token 0, which discover_tokens leaves out, and is not forwarded
    // to the host.
    call.token = variable != nullptr ? variable->token : 0;
    host_call_log::get().record(call);
    if (variable != nullptr) {
        standin::panel_host::get().on_lookup(variable);
    }
}

int32_t GAUGE_CALL traced_unregister(const char* name)
{
    host_call call{host_call_kind::unregistration, host_call_log::get().activity()};
    call.name = name != nullptr ? name : "(null)";
    host_call_log::get().record(call);
    return standin::panel_host::get().on_unregister(name);
}

// Tells the panel host which module is running for the length of a scope. The destructor sets null
// rather than the former module, so these scopes must not be nested: the outer one would go on
// without an active module.
class active_module {
public:
    explicit active_module(const void* module) { standin::panel_host::get().set_active_module(module); }
    ~active_module() { standin::panel_host::get().set_active_module(nullptr); }
    active_module(const active_module&) = delete;
    active_module& operator=(const active_module&) = delete;
};

}  // namespace

host_call_log& host_call_log::get()
{
    static host_call_log log;
    return log;
}

// The pristine copy is taken last, once the entries are filled in; table_damage() and
// restore_table() both depend on it being complete.
host_call_log::host_call_log()
{
    table_.trigger_key_event = traced_trigger_key_event;
    table_.register_var_by_name = traced_register;
    table_.lookup_var = traced_lookup;
    table_.unregister_var_by_name = traced_unregister;
    pristine_ = table_;
}

void host_call_log::record(host_call call)
{
    call.serial = serial_;
    // The cap keeps a module that calls without end from filling memory. Calls beyond it are still
    // forwarded but leave no trace, and a mark taken at the cap yields an empty list.
    if (calls_.size() < 1000000) {
        calls_.push_back(std::move(call));
    }
}

std::vector<host_call> host_call_log::since(size_t mark) const
{
    // The mark is an earlier size of the log, and clear() may have shortened the log since. A mark
    // of 50 against 3 remaining calls is clamped to 3 and gives an empty list, not an iterator
    // past the end.
    return {calls_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, calls_.size())), calls_.end()};
}

// Compares byte by byte and reports just the first difference. The damage stays visible to later
// checks until restore_table() is called, since all modules share the table.
std::string host_call_log::table_damage() const
{
    const auto* now = reinterpret_cast<const unsigned char*>(&table_);
    const auto* then = reinterpret_cast<const unsigned char*>(&pristine_);
    for (size_t i = 0; i < sizeof table_; ++i) {
        if (now[i] != then[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "the host's panel table was written at offset 0x%zx", i);
            return text;
        }
    }
    return "";
}

// The old activity is saved before the body replaces it, so scopes can nest. Restoring it also
// raises the serial: an outer scope with serial 5 and an inner one with 6 continue as 7, which
// separates the calls before and after the inner scope although their activity text is the same.
activity_scope::activity_scope(std::string activity) : previous_(host_call_log::get().activity())
{
    host_call_log::get().set_activity(std::move(activity));
}

activity_scope::~activity_scope()
{
    host_call_log::get().set_activity(previous_);
}

const char* kind_name(int32_t kind)
{
    const char* name = standin::element_kind_name(kind);
    return name != nullptr ? name : "unknown kind";
}

std::string describe_element(const ELEMENT_HEADER* element, size_t index)
{
    char text[96];
    // Strings, and elements whose bitmap id is -1, are described by index and kind alone; the
    // others also show the id in hexadecimal.
    if (element->kind == ELEMENT_TYPE_STRING || element->bitmap_id == -1) {
        std::snprintf(text, sizeof text, "element %zu (%s)", index, kind_name(element->kind));
    } else {
        std::snprintf(text, sizeof text, "element %zu (%s 0x%x)", index, kind_name(element->kind),
                      static_cast<unsigned>(element->bitmap_id));
    }
    return text;
}

std::string format_double(double value)
{
    // NaN, infinity and zero are spelt out by hand, so their text does not depend on how the C
    // library prints them. Zero needs signbit because -0.0 compares equal to 0.0.
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0.0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char text[40];
    // Takes the first precision whose text reads back as the same double. 0.1 stops at 6 digits as
    // "0.1", while 1.0/3 goes on to 16 digits; 17 are enough for any finite double.
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

loaded_module::loaded_module(const std::filesystem::path& file)
{
    activity_scope scope("load");
    module_ = std::make_unique<standin::gauge_module>(file);
    // From here the module's panel calls go through the recording functions, so this must come
    // before any service, callback or handler runs.
    module_->import_table().panels.panels = host_call_log::get().table();
    // The records are walked the way the host walks them; the walks stop
    // at a bound so that a broken record cannot hold the validator.
    chain_ = standin::element_chain(module_->header());
    mouse_ = standin::mouse_records(module_->header());
    // The walk may have stopped at its bound or found nothing, so the list counts as complete only
    // if its last record is the terminator. Throwing here still unloads the module through the
    // member's destructor, but not under the "unload" activity, because ~loaded_module does not
    // run.
    if (mouse_.empty() || mouse_.back()->record_kind != MOUSE_RECORD_END_OF_LIST) {
        throw standin::host_error(module_->gauge_name() + ": the mouse list has no end-of-list record");
    }
    // One buffer for each element, with the same index as in the chain. draw_elements relies on
    // the two vectors staying parallel.
    for (ELEMENT_HEADER* element : chain_) {
        (void)element;
        text_buffers_.emplace_back();
    }
}

loaded_module::~loaded_module()
{
    activity_scope scope("unload");
    // Reset by hand while the scope is alive. Left to member destruction, the module would go
    // after the scope had ended, and calls made during unloading would be logged under the wrong
    // activity.
    module_.reset();
}

std::vector<const MOUSERECT*> loaded_module::child_areas() const
{
    std::vector<const MOUSERECT*> areas;
    for (const MOUSERECT* record : mouse_) {
        if (record->record_kind == MOUSE_RECORD_CHILD) {
            areas.push_back(record);
        }
    }
    return areas;
}

std::unique_ptr<standin::gauge_instance> loaded_module::create_gauge()
{
    return std::make_unique<standin::gauge_instance>(*module_);
}

void loaded_module::service(standin::gauge_instance& gauge, int32_t service_id, const std::string& activity)
{
    activity_scope scope(activity);
    gauge.service(service_id);
}

std::vector<element_observation> loaded_module::draw_elements(uint32_t text_buffer_size)
{
    active_module scope_module(module_.get());
    std::vector<element_observation> drawn;
    for (size_t index = 0; index < chain_.size(); ++index) {
        ELEMENT_HEADER* element = chain_[index];
        // A scope for each element ties a call in the log to the very callback that made it.
        activity_scope scope("callback of " + describe_element(element, index));
        standin::element_state state = standin::run_element_callbacks(element, text_buffers_[index], text_buffer_size, text_guard_size);
        drawn.push_back({std::move(state.values), std::move(state.text), state.hidden, state.text_overrun_bytes});
    }
    return drawn;
}

std::vector<element_observation> loaded_module::draw(standin::gauge_instance& gauge, uint32_t text_buffer_size)
{
    service(gauge, PANEL_SERVICE_PRE_DRAW, "draw");
    return draw_elements(text_buffer_size);
}

// The index counts child areas alone, from 0, while the activity text counts from 1: index 0 is
// logged as "mouse area 1". An index out of range throws from at(), and an area without a handler
// returns 0 with nothing called.
int32_t loaded_module::click_area(size_t child_index)
{
    std::vector<const MOUSERECT*> areas = child_areas();
    const MOUSERECT* area = areas.at(child_index);
    if (area->action.handler == nullptr) {
        return 0;
    }
    active_module scope_module(module_.get());
    activity_scope scope("handler of mouse area " + std::to_string(child_index + 1));
    // The click lands in the middle of the box: x 10 with width 40 gives 30.
    PIXPOINT position{area->box.x + area->box.width / 2, area->box.y + area->box.height / 2};
    return area->action.handler(&position, MOUSE_LEFT_SINGLE);
}

// Merges both lists in order of first appearance, variable list first: {5, 7} and {7, 9} give {5,
// 7, 9}. Zero is left out as no token.
std::vector<int32_t> module_tokens::all() const
{
    std::vector<int32_t> tokens;
    for (const auto* list : {&variable_list, &element_sources}) {
        for (int32_t token : *list) {
            if (token != 0 && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
                tokens.push_back(token);
            }
        }
    }
    return tokens;
}

// Gathers tokens in two ways: the element sources are read straight from the records, while the
// variable list is found by running one update on a temporary gauge and reading the log. It
// therefore runs module code and adds calls to the shared log.
module_tokens discover_tokens(loaded_module& loaded)
{
    module_tokens tokens;
    auto add = [](std::vector<int32_t>& list, int32_t token) {
        if (token != 0 && std::find(list.begin(), list.end(), token) == list.end()) {
            list.push_back(token);
        }
    };
    for (ELEMENT_HEADER* element : loaded.chain()) {
        // The kind field decides which record type the header is cast to, so a new kind with
        // sources needs its own case here; other kinds add nothing.
        switch (element->kind) {
        case ELEMENT_TYPE_NEEDLE:
            add(tokens.element_sources, reinterpret_cast<ELEMENT_NEEDLE*>(element)->source.token);
            break;
        case ELEMENT_TYPE_ICON:
            add(tokens.element_sources, reinterpret_cast<ELEMENT_ICON*>(element)->source.token);
            break;
        case ELEMENT_TYPE_STRING:
            for (const MODULE_VAR& source : reinterpret_cast<ELEMENT_STRING*>(element)->source) {
                add(tokens.element_sources, source.token);
            }
            break;
        case ELEMENT_TYPE_MOVING_IMAGE: {
            auto* strip = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
            add(tokens.element_sources, strip->source_x.token);
            add(tokens.element_sources, strip->source_y.token);
            break;
        }
        case ELEMENT_TYPE_SPRITE: {
            auto* sprite = reinterpret_cast<ELEMENT_SPRITE*>(element);
            add(tokens.element_sources, sprite->source_x.token);
            add(tokens.element_sources, sprite->source_y.token);
            add(tokens.element_sources, sprite->source_rotation.token);
            break;
        }
        default:
            break;
        }
    }
    // The variable list is the module's own: it shows only in the lookups
    // of an update.
    auto gauge = loaded.create_gauge();
    // The mark is taken after the gauge is created, and the log is read before PRE_KILL, so
    // lookups made while creating or ending the gauge do not count as part of the variable list.
    size_t mark = host_call_log::get().mark();
    loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "discovering the variable list");
    for (const host_call& call : host_call_log::get().since(mark)) {
        if (call.kind == host_call_kind::lookup) {
            add(tokens.variable_list, call.token);
        }
    }
    loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "discovering the variable list");
    return tokens;
}

std::filesystem::path sound_library_file_name()
{
#if defined(_WIN32)
    return "GaugeSound.dll";
#else
    return "GaugeSound.so";
#endif
}

void sound_library_place::place()
{
    // Never written over: a library still mapped from the file would change
    // under the process. A fresh copy arrives whole, by renaming.
    std::filesystem::path file = std::filesystem::current_path() / sound_library_file_name();
    if (std::filesystem::exists(file)) {
        return;
    }
    std::filesystem::path partial = file;
    // The partial file sits in the same directory, so the rename stays within one file system. One
    // left by an interrupted copy is overwritten.
    partial += ".partial";
    std::filesystem::copy_file(stand_in_, partial, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(partial, file);
}

void sound_library_place::remove()
{
    std::filesystem::path file = std::filesystem::current_path() / sound_library_file_name();
    std::error_code error;
    // remove() returns false both when the file was absent and when deleting failed; exists()
    // tells the two apart. The counter gives each file moved aside in this process a new name,
    // gone-0.bin, then gone-1.bin.
    if (!std::filesystem::remove(file, error) && std::filesystem::exists(file)) {
        // A loaded DLL cannot be deleted on Windows; a new name takes it
        // out of the loader's reach just the same.
        static std::atomic<int> counter{0};
        std::filesystem::rename(file, file.parent_path() / ("gone-" + std::to_string(counter++) + ".bin"), error);
    }
}

#if defined(_WIN32)
bool sound_library_place::mapped()
{
    // A name without an extension gets ".dll" added by the system. The call does not raise the
    // library's reference count, so asking does not keep it loaded.
    return GetModuleHandleA("GaugeSound") != nullptr;
}

bool module_file_mapped(const std::filesystem::path& file)
{
    // The full path is used so that a module of the same file name loaded from another directory
    // does not match.
    return GetModuleHandleW(std::filesystem::absolute(file).wstring().c_str()) != nullptr;
}
#else
namespace {
// Asks `matches` about the path of each object loaded in the process. The C callback cannot
// capture, so the predicate and the result travel through the data pointer; returning 0 lets the
// iteration go on to the end.
bool mapped_with_path(const std::function<bool(const std::string&)>& matches)
{
    struct search {
        const std::function<bool(const std::string&)>* matches;
        bool found;
    } state{&matches, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<search*>(data);
            if (info->dlpi_name != nullptr && (*s->matches)(info->dlpi_name)) {
                s->found = true;
            }
            return 0;
        },
        &state);
    return state.found;
}
}  // namespace

bool sound_library_place::mapped()
{
    return mapped_with_path([](const std::string& name) {
        // The leading slash makes the whole file name match, so "/x/MyGaugeSound.so" is not taken
        // for the library.
        static const std::string tail = "/GaugeSound.so";
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    });
}

bool module_file_mapped(const std::filesystem::path& file)
{
    std::error_code error;
    // Both paths are made canonical, so a symbolic link or a relative path still compares equal.
    // The weak form also accepts a path that no longer exists, as when the file was deleted while
    // mapped. Objects without a name are passed over.
    std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    return mapped_with_path([&](const std::string& name) {
        std::error_code e;
        return !name.empty() && std::filesystem::weakly_canonical(name, e) == wanted;
    });
}
#endif

namespace {
// Empty until set_scratch_root() is called, and while it is empty scratch directories go to the
// system's temporary folder. Set it before the first scratch_directory is made; existing ones do
// not move.
std::filesystem::path& scratch_root()
{
    static std::filesystem::path root;
    return root;
}
}  // namespace

void set_scratch_root(const std::filesystem::path& root)
{
    scratch_root() = root;
}

scratch_directory::scratch_directory() : previous_(std::filesystem::current_path())
{
    static std::atomic<int> counter{0};
#if defined(_WIN32)
    unsigned long process = GetCurrentProcessId();
#else
    unsigned long process = static_cast<unsigned long>(getpid());
#endif
    const std::filesystem::path parent = scratch_root().empty() ? std::filesystem::temp_directory_path() : scratch_root();
    // The process id keeps processes sharing a parent folder apart, and the counter keeps
    // directories of one process apart: process 4711 makes gauge-validate-4711-0, then -1. Ids are
    // reused, so a leftover directory of that name is cleared first.
    path_ = parent / ("gauge-validate-" + std::to_string(process) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    // The working directory belongs to the whole process, so scratch directories must end in the
    // reverse order of their creation, and two checks cannot use them at the same time in one
    // process.
    std::filesystem::current_path(path_);
#if defined(_WIN32)
    search_cookie_ = AddDllDirectory(path_.wstring().c_str());
#endif
}

scratch_directory::~scratch_directory()
{
#if defined(_WIN32)
    if (search_cookie_ != nullptr) {
        RemoveDllDirectory(search_cookie_);
    }
#endif
    std::error_code ignored;
    // The process must leave the directory before it is deleted, since Windows refuses to remove a
    // current directory. The error codes keep the destructor from throwing, so files that cannot
    // be deleted stay behind without a report.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace validator
