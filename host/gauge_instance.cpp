/*
 * Drives one gauge through its records. The element chain is read once, at construction; a draw
 * refreshes each element's sources, runs its callbacks and keeps the results as element states.
 * Mouse records are read afresh for each hit test or click, and a press hands back the key events
 * its handler added to the panel host's log. The class calls into the module inside scopes that
 * name the active module, the gauge and the callback, so that registrations, trace entries and
 * faults can be attributed.
 */
#include "gauge_instance.h"

#include "call_trace.h"
#include "callback_site.h"
#include "host_error.h"
#include "host_scopes.h"
#include "panel_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace standin {
namespace {

// Bounds both walks below, over the element chain and over the mouse list: 256 records pass, and a
// 257th is refused, so that a damaged list cannot keep the host reading.
constexpr size_t longest_chain = 256;
constexpr char guard_byte = '\x5a';

// An activity only when the options ask for named activities.
std::unique_ptr<activity_scope> named_activity(const gauge_options& options, auto&& name)
{
    // The name comes as a callable, so that its string is built only when the option is on.
    // Otherwise the null pointer leaves the previous activity standing.
    return options.name_activities ? std::make_unique<activity_scope>(name()) : nullptr;
}

void refresh(MODULE_VAR& variable, const char* role)
{
    // Token 0 marks a source bound to no variable, whose value stays as the record holds it. The
    // trace entry follows the lookup because it carries the value the lookup left.
    if (variable.token != 0) {
        panel_host::get().on_lookup(&variable);
        call_trace::host_refresh(variable.token, variable.value, role);
    }
}

double call(element_value_callback callback, ELEMENT_HEADER* element, const MODULE_VAR& source, const char* name)
{
    // Without a callback the element shows its source as just refreshed. The site is named only
    // when module code is about to run; the caller's scope puts the old name back.
    if (callback == nullptr) {
        return source.value;
    }
    current_callback_site().callback = name;
    return callback(element);
}

}  // namespace

const char* element_kind_name(int32_t kind)
{
    switch (kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return "static image";
    case ELEMENT_TYPE_NEEDLE:
        return "needle";
    case ELEMENT_TYPE_STRING:
        return "string";
    case ELEMENT_TYPE_ICON:
        return "icon";
    case ELEMENT_TYPE_MOVING_IMAGE:
        return "moving image";
    case ELEMENT_TYPE_SPRITE:
        return "sprite";
    default:
        return nullptr;
    }
}

const char* element_kind_text(int32_t kind)
{
    const char* name = element_kind_name(kind);
    return name != nullptr ? name : "unknown kind";
}

std::string describe_element(const ELEMENT_HEADER* element, size_t index)
{
    // The longest text needs 55 bytes: 8 for "element ", 20 index digits, 2 for " (", 12 for a
    // kind such as "moving image", 3 for " 0x", 8 hex digits, the bracket and the terminator.
    char text[96];
    if (element->kind == ELEMENT_TYPE_STRING || element->bitmap_id == -1) {
        std::snprintf(text, sizeof text, "element %zu (%s)", index, element_kind_text(element->kind));
    } else {
        std::snprintf(text, sizeof text, "element %zu (%s 0x%x)", index, element_kind_text(element->kind),
                      static_cast<unsigned>(element->bitmap_id));
    }
    return text;
}

// Follows the first entry of each next_list. A null list or a null first entry ends the chain, so
// a gauge without elements gives an empty vector.
std::vector<ELEMENT_HEADER*> element_chain(const GAUGEHDR& header)
{
    std::vector<ELEMENT_HEADER*> chain;
    std::set<ELEMENT_HEADER*> seen;
    ELEMENT_HEADER* element = header.element_list != nullptr ? header.element_list[0] : nullptr;
    while (element != nullptr) {
        // The set catches a loop as soon as an element comes round again (A, B, A throws at the
        // second A); the length limit stops a chain of ever new addresses.
        if (!seen.insert(element).second || chain.size() == longest_chain) {
            throw host_error(std::string(header.gauge_name) + ": the element chain does not end");
        }
        chain.push_back(element);
        element = element->next_list != nullptr ? element->next_list[0] : nullptr;
    }
    return chain;
}

// The pointers lead into the element's own record, so a refresh through them is what the callbacks
// then read. The casts rely on `kind` telling the record's true layout; a static image or an
// unknown kind has no sources.
std::vector<element_source> element_sources(ELEMENT_HEADER* element)
{
    switch (element->kind) {
    case ELEMENT_TYPE_NEEDLE:
        return {{"value", &reinterpret_cast<ELEMENT_NEEDLE*>(element)->source}};
    case ELEMENT_TYPE_ICON:
        return {{"value", &reinterpret_cast<ELEMENT_ICON*>(element)->source}};
    case ELEMENT_TYPE_STRING: {
        MODULE_VAR* sources = reinterpret_cast<ELEMENT_STRING*>(element)->source;
        return {{"text", &sources[0]}, {"source 2", &sources[1]}, {"source 3", &sources[2]}};
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* strip = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        return {{"x", &strip->source_x}, {"y", &strip->source_y}};
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* sprite = reinterpret_cast<ELEMENT_SPRITE*>(element);
        return {{"x", &sprite->source_x}, {"y", &sprite->source_y}, {"rotation", &sprite->source_rotation}};
    }
    default:
        return {};
    }
}

// The list is an array walked record by record, not a linked chain. Its end-of-list record is
// included in the result, so callers filter by record kind. A null list gives no records.
std::vector<const MOUSERECT*> mouse_records(const GAUGEHDR& header)
{
    std::vector<const MOUSERECT*> records;
    for (const MOUSERECT* record = header.mouse_list; record != nullptr; ++record) {
        if (records.size() == longest_chain) {
            throw host_error(std::string(header.gauge_name) + ": the mouse list has no end-of-list record");
        }
        records.push_back(record);
        if (record->record_kind == MOUSE_RECORD_END_OF_LIST) {
            break;
        }
    }
    return records;
}

// The module is kept by reference and must outlive this instance. The chain is not read again, so
// elements linked in later are not drawn. A chain that does not end throws here.
gauge_instance::gauge_instance(gauge_module& module, gauge_options options)
    : module_(module), options_(options), chain_(element_chain(module.header())), trace_name_(module.gauge_name())
{
}

void gauge_instance::service(int32_t service_id)
{
    // The address given here is the key under which the module's registered names are later listed
    // and forgotten.
    active_module_scope scope(&module_);
    trace_gauge_scope traced(&trace_name_);
    callback_site_scope site({.callback = "service callback", .service = service_id});
    GAUGEHDR& gauge = header();
    gauge.service_callback(&gauge, service_id, 0);
}

void gauge_instance::draw()
{
    {
        // The inner block ends the "draw" activity before the elements run under names of their
        // own.
        auto activity = named_activity(options_, [] { return "draw"; });
        service(PANEL_SERVICE_PRE_DRAW);
    }
    draw_elements();
}

void gauge_instance::draw_elements()
{
    active_module_scope scope(&module_);
    trace_gauge_scope traced(&trace_name_);
    elements_.clear();
    for (ELEMENT_HEADER* element : chain_) {
        // Counting the states already stored gives the element's place in the chain. Should a
        // callback throw, the states of the elements before it remain.
        const size_t index = elements_.size();
        auto activity = named_activity(options_, [&] { return "callback of " + describe_element(element, index); });
        callback_site_scope site({.element = static_cast<int32_t>(index)});
        // Each string element keeps a buffer of its own in the map between draws, because its
        // record goes on pointing into it after the formatter returns.
        elements_.push_back(run_element_callbacks(element, text_buffers_[element], options_.text_buffer_size,
                                                  options_.text_guard_size));
    }
}

element_state run_element_callbacks(ELEMENT_HEADER* element, std::vector<char>& text_buffer, uint32_t text_buffer_size,
                                    size_t guard_size)
{
    // The callbacks below name themselves; whatever was named before comes back after.
    callback_site_scope site(current_callback_site());
    element_state state;
    state.element = element;
    state.kind = element->kind;
    state.bitmap_id = element->bitmap_id;
    // All sources are refreshed before the first callback, so that a sprite's x callback already
    // sees the new y and rotation.
    for (const element_source& source : element_sources(element)) {
        refresh(*source.variable, source.role);
    }
    switch (element->kind) {
    case ELEMENT_TYPE_NEEDLE: {
        auto* needle = reinterpret_cast<ELEMENT_NEEDLE*>(element);
        state.values = {call(needle->callback, element, needle->source, "needle callback")};
        break;
    }
    case ELEMENT_TYPE_ICON: {
        auto* icon = reinterpret_cast<ELEMENT_ICON*>(element);
        state.values = {call(icon->callback, element, icon->source, "icon callback")};
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto* text = reinterpret_cast<ELEMENT_STRING*>(element);
        // The whole buffer is refilled at each draw, so damage from an earlier one is not counted
        // again: 64 text bytes and 16 guard bytes by default. The record's pointer is set
        // afterwards, since assign may move the storage.
        text_buffer.assign(text_buffer_size + guard_size, guard_byte);
        text_buffer[0] = '\0';
        text->text_buffer = text_buffer.data();
        text->text_buffer_size = text_buffer_size;
        current_callback_site().callback = "string formatter";
        state.values = {text->formatter != nullptr ? text->formatter(element) : 0.0};
        const auto guard_begin = text_buffer.begin() + text_buffer_size;
        // Searches backwards from the end for the last changed guard byte. If a formatter writes
        // 70 bytes into a buffer of 64, offsets 64 to 69 change, the search stops at 69 and the
        // distance is 6. With the guard untouched it reaches guard_begin and the distance is 0.
        const auto last_damaged = std::find_if(text_buffer.rbegin(), std::make_reverse_iterator(guard_begin),
                                               [](char c) { return c != guard_byte; });
        state.text_overrun_bytes =
            static_cast<size_t>(std::distance(last_damaged, std::make_reverse_iterator(guard_begin)));
        state.text_overran = state.text_overrun_bytes != 0;
        // The length is bounded, so text left without a terminator is cut at the buffer's size and
        // takes in no guard bytes.
        state.text.assign(text_buffer.data(), strnlen(text_buffer.data(), text_buffer_size));
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* strip = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        double x = call(strip->callback_x, element, strip->source_x, "moving image x callback");
        double y = call(strip->callback_y, element, strip->source_y, "moving image y callback");
        state.values = {x, y};
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* sprite = reinterpret_cast<ELEMENT_SPRITE*>(element);
        double x = call(sprite->callback_x, element, sprite->source_x, "sprite x callback");
        double y = call(sprite->callback_y, element, sprite->source_y, "sprite y callback");
        double rotation = call(sprite->callback_rotation, element, sprite->source_rotation, "sprite rotation callback");
        state.values = {x, y, rotation};
        break;
    }
    default:
        break;
    }
    // Read last, since a callback may set or clear the bit during this very draw. A hidden element
    // still has its values recorded.
    state.hidden = (element->draw_flags & DRAW_FLAG_HIDDEN) != 0;
    return state;
}

mouse_hit gauge_instance::hit_test(int32_t x, int32_t y) const
{
    mouse_hit hit;
    int child_index = 0;
    // The walk goes on after a hit, because the tooltip record may follow the area in the list. Of
    // several tooltip records with text, the last one counts.
    for (const MOUSERECT* record : mouse_records(header())) {
        if (record->record_kind == MOUSE_RECORD_TOOLTIP && record->action.tooltip_text != nullptr) {
            hit.tooltip = record->action.tooltip_text;
        }
        if (record->record_kind != MOUSE_RECORD_CHILD) {
            continue;
        }
        const PIXBOX& box = record->box;
        bool whole_gauge = box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
        // The right and bottom edges lie outside: x 10 with width 20 holds 10 to 29, not 30.
        bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (hit.area == nullptr && (whole_gauge || inside)) {
            hit.area = record;
            hit.area_index = child_index;
            hit.cursor = record->cursor;
        }
        // Counts the child areas passed, hit or not, so that area_index is also the position in
        // child_areas().
        ++child_index;
    }
    if (hit.area == nullptr) {
        hit.tooltip.clear();
    }
    return hit;
}

std::vector<const MOUSERECT*> gauge_instance::child_areas() const
{
    std::vector<const MOUSERECT*> areas;
    for (const MOUSERECT* record : mouse_records(header())) {
        if (record->record_kind == MOUSE_RECORD_CHILD) {
            areas.push_back(record);
        }
    }
    return areas;
}

// The handler must not be null; both callers check. It gets the address of a local copy of the
// position, so what it writes there does not reach the caller.
int32_t gauge_instance::press(const MOUSERECT& area, int area_index, PIXPOINT position,
                              std::vector<key_event_record>& sent)
{
    size_t events_before = panel_host::get().key_events().size();
    int32_t result = 0;
    {
        active_module_scope scope(&module_);
        trace_gauge_scope traced(&trace_name_);
        auto activity =
            named_activity(options_, [&] { return "handler of mouse area " + std::to_string(area_index + 1); });
        callback_site_scope site({.callback = "mouse handler", .area = area_index + 1});
        result = area.action.handler(&position, MOUSE_LEFT_SINGLE);
    }
    const auto& log = panel_host::get().key_events();
    // The log's tail is what the handler sent: with 5 events before and 7 after, the entries at 5
    // and 6 are copied.
    sent.assign(log.begin() + static_cast<std::ptrdiff_t>(events_before), log.end());
    return result;
}

click_result gauge_instance::click(int32_t x, int32_t y)
{
    click_result result;
    result.hit = hit_test(x, y);
    // An area without a handler still reports its hit, with no key events and a result of 0.
    if (result.hit.area == nullptr || result.hit.area->action.handler == nullptr) {
        return result;
    }
    result.handler_result = press(*result.hit.area, result.hit.area_index, {x, y}, result.key_events);
    return result;
}

click_result gauge_instance::click_area(size_t child_index)
{
    // An index past the last child area throws std::out_of_range.
    const MOUSERECT* area = child_areas().at(child_index);
    const PIXPOINT centre{area->box.x + area->box.width / 2, area->box.y + area->box.height / 2};
    click_result result;
    // The hit test supplies the tooltip; area, index and cursor are then overwritten, as another
    // area may win at that point. Halves round down: x 10 with width 25 gives 22.
    result.hit = hit_test(centre.x, centre.y);
    result.hit.area = area;
    result.hit.area_index = static_cast<int>(child_index);
    result.hit.cursor = area->cursor;
    if (area->action.handler != nullptr) {
        result.handler_result = press(*area, result.hit.area_index, centre, result.key_events);
    }
    return result;
}

}  // namespace standin
