#pragma once

#include "gauge_module.h"
#include "panel_host.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// What one element showed at the last draw.
struct element_state {
    ELEMENT_HEADER* element = nullptr;
    int32_t kind = 0;
    int32_t bitmap_id = 0;
    // Callback results in call order: needle {value}; icon {frame};
    // string {formatter result}; moving image {x, y}; sprite {x, y, rotation}.
    std::vector<double> values;
    std::string text;           // strings only
    bool hidden = false;        // the hide bit after the callbacks ran
    bool text_overran = false;  // a formatter wrote past its buffer
    size_t text_overrun_bytes = 0;  // how far past it, as far as the guard bytes tell
};

// The host's step before drawing one element: its sources with a token are
// refreshed, then its callbacks run. A string element writes into
// `text_buffer`, which is resized to `text_buffer_size` bytes followed by
// `guard_size` guard bytes that show how far a formatter overran.
element_state run_element_callbacks(ELEMENT_HEADER* element, std::vector<char>& text_buffer, uint32_t text_buffer_size,
                                    size_t guard_size = 16);

struct mouse_hit {
    int area_index = -1;  // index among the child areas, -1 if none
    const MOUSERECT* area = nullptr;
    int32_t cursor = CURSOR_NONE;
    std::string tooltip;  // the gauge's tooltip, shown over any area
};

struct click_result {
    mouse_hit hit;
    std::vector<key_event_record> key_events;  // sent by the handler
    int32_t handler_result = 0;
};

// The name of an element kind ("needle", "moving image"), or null for a
// kind the host does not know.
const char* element_kind_name(int32_t kind);
// The same, with "unknown kind" for a kind the host does not know.
const char* element_kind_text(int32_t kind);
// An element as a report names it: "element 2 (needle 0x1400)", or
// "element 0 (string)" for one without a bitmap.
std::string describe_element(const ELEMENT_HEADER* element, size_t index);

// The records of a gauge, read the way the host reads them.
std::vector<ELEMENT_HEADER*> element_chain(const GAUGEHDR& header);

// An element's source variables in the order the host refreshes them, each
// with its role: "value" (needle, icon), "text", "source 2", "source 3"
// (string), "x", "y", "rotation" (moving image, sprite).
struct element_source {
    const char* role;
    MODULE_VAR* variable;
};
std::vector<element_source> element_sources(ELEMENT_HEADER* element);
std::vector<const MOUSERECT*> mouse_records(const GAUGEHDR& header);

// The text buffer the host gives each string: bytes a formatter may use,
// and guard bytes after them that show how far a formatter overran.
inline constexpr uint32_t host_text_buffer_size = 64;
inline constexpr size_t host_text_guard_size = 16;

struct gauge_options {
    uint32_t text_buffer_size = host_text_buffer_size;
    // Wider guards measure longer overruns; the validator uses 4096.
    size_t text_guard_size = host_text_guard_size;
    // Each element's callbacks, the pre-draw service and each mouse handler
    // run in an activity of their own ("callback of element 2 (needle
    // 0x1400)", "draw", "handler of mouse area 1"), for a call log that
    // tells who called; off where nobody reads the log, as naming costs.
    bool name_activities = false;
};

// One gauge created from a loaded module, driven as the host drives it.
//
// Host behaviours the modules leave to us, fixed here:
// - before an element's callbacks run, each of its source variables with a
//   token other than 0 is refreshed from the variable store;
// - a moving image's callbacks run x then y; a sprite's x, y, then rotation;
// - a string gets a text buffer of `text_buffer_size` bytes (64 unless the
//   options say otherwise), followed by guard bytes that show an overrun;
// - a child area with the box (0, 0, 0, 0) covers the whole gauge; areas are
//   hit-tested in list order and the first that holds the point wins; the
//   tooltip record's text is shown over every area of the gauge.
class gauge_instance {
public:
    static constexpr uint32_t text_buffer_size = host_text_buffer_size;
    static constexpr size_t text_guard_size = host_text_guard_size;

    explicit gauge_instance(gauge_module& module, gauge_options options = {});

    const gauge_options& options() const { return options_; }
    // The name the call trace gives this gauge: its gauge name unless the
    // panel names it otherwise ("ZEL2_VSI#2").
    void set_trace_name(std::string name) { trace_name_ = std::move(name); }
    const std::string& trace_name() const { return trace_name_; }
    // For the draws that follow.
    void set_text_buffer_size(uint32_t size) { options_.text_buffer_size = size; }

    void service(int32_t service_id);
    void install() { service(PANEL_SERVICE_PRE_INSTALL); }
    void initialize() { service(PANEL_SERVICE_PRE_INITIALIZE); }
    void update() { service(PANEL_SERVICE_PRE_UPDATE); }
    void kill() { service(PANEL_SERVICE_PRE_KILL); }
    // PRE_DRAW, then every element's callbacks in chain order.
    void draw();
    // Every element's callbacks in chain order, without PRE_DRAW: what a
    // host that calls a callback out of turn shows.
    void draw_elements();

    const std::vector<element_state>& elements() const { return elements_; }
    const element_state& element(size_t index) const { return elements_.at(index); }

    mouse_hit hit_test(int32_t x, int32_t y) const;
    click_result click(int32_t x, int32_t y);
    // Presses one child area (counted from 0) at its centre, whatever area
    // lies above it there: every handler can be reached.
    click_result click_area(size_t child_index);
    std::vector<const MOUSERECT*> child_areas() const;

    gauge_module& module() const { return module_; }
    GAUGEHDR& header() const { return module_.header(); }
    const std::vector<ELEMENT_HEADER*>& chain() const { return chain_; }

private:
    int32_t press(const MOUSERECT& area, int area_index, PIXPOINT position, std::vector<key_event_record>& sent);

    gauge_module& module_;
    gauge_options options_;
    std::vector<ELEMENT_HEADER*> chain_;
    std::vector<element_state> elements_;
    std::map<ELEMENT_HEADER*, std::vector<char>> text_buffers_;
    std::string trace_name_;
};

}  // namespace standin
