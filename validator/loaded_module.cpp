/*
 * Loads one gauge module on the host and drives it in two ways: through gauges that callers create
 * and service, and through one private instance that gets no services, so element callbacks and
 * click handlers can run at any time. Construction fails when the mouse list does not finish with
 * its end record. Token discovery uses the element chain first, then runs an update on a temporary
 * gauge and picks the lookups out of the host's call log.
 */
#include "loaded_module.h"

#include "host_error.h"

#include <algorithm>

namespace validator {

loaded_module::loaded_module(const std::filesystem::path& file)
{
    // Set before the module loads, so that calls made while loading already fall under this limit.
    standin::panel_host::get().set_call_log_limit(validator_call_log_limit);
    activity_scope scope("load");
    module_ = std::make_unique<standin::gauge_module>(file);
    // The records are walked the way the host walks them; the walks stop
    // at a bound so that a broken record cannot hold the validator.
    out_of_life_ = std::make_unique<standin::gauge_instance>(*module_, validator_gauge_options);
    std::vector<const MOUSERECT*> mouse = standin::mouse_records(module_->header());
    // A walk cut off at its bound also leaves some other record last. The empty test must come
    // first, since back() needs an element.
    if (mouse.empty() || mouse.back()->record_kind != MOUSE_RECORD_END_OF_LIST) {
        throw standin::host_error(module_->gauge_name() + ": the mouse list has no end-of-list record");
    }
}

loaded_module::~loaded_module()
{
    // Both resets happen here, not in the member destructors, so that they run while the "unload"
    // activity is in force. The instance goes first because it was built on the module.
    activity_scope scope("unload");
    out_of_life_.reset();
    module_.reset();
}

std::unique_ptr<standin::gauge_instance> loaded_module::create_gauge()
{
    return std::make_unique<standin::gauge_instance>(*module_, validator_gauge_options);
}

void loaded_module::service(standin::gauge_instance& gauge, int32_t service_id, const std::string& activity)
{
    activity_scope scope(activity);
    gauge.service(service_id);
}

std::vector<standin::element_state> loaded_module::draw_elements(uint32_t text_buffer_size)
{
    out_of_life_->set_text_buffer_size(text_buffer_size);
    out_of_life_->draw_elements();
    return out_of_life_->elements();
}

std::vector<standin::element_state> loaded_module::draw(standin::gauge_instance& gauge, uint32_t text_buffer_size)
{
    gauge.set_text_buffer_size(text_buffer_size);
    gauge.draw();
    return gauge.elements();
}

int32_t loaded_module::click_area(size_t child_index)
{
    return out_of_life_->click_area(child_index).handler_result;
}

std::vector<int32_t> module_tokens::all() const
{
    std::vector<int32_t> tokens;
    for (const auto* list : {&variable_list, &element_sources}) {
        for (int32_t token : *list) {
            // A token in both lists keeps its first place: {5, 7} and {7, 0, 9} give {5, 7, 9}.
            if (token != 0 && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
                tokens.push_back(token);
            }
        }
    }
    return tokens;
}

module_tokens discover_tokens(loaded_module& loaded)
{
    module_tokens tokens;
    auto add = [](std::vector<int32_t>& list, int32_t token) {
        if (token != 0 && std::find(list.begin(), list.end(), token) == list.end()) {
            list.push_back(token);
        }
    };
    for (ELEMENT_HEADER* element : loaded.chain()) {
        for (const standin::element_source& source : standin::element_sources(element)) {
            add(tokens.element_sources, source.variable->token);
        }
    }
    // The variable list is the module's own: it shows only in the lookups
    // of an update.
    standin::panel_host& host = standin::panel_host::get();
    auto gauge = loaded.create_gauge();
    // Marked after the gauge is created, so that only lookups made by the update are counted.
    size_t mark = host.call_log_mark();
    loaded.service(*gauge, PANEL_SERVICE_PRE_UPDATE, "discovering the variable list");
    for (const host_call& call : host.calls_since(mark)) {
        if (call.kind == host_call_kind::lookup) {
            add(tokens.variable_list, call.token);
        }
    }
    loaded.service(*gauge, PANEL_SERVICE_PRE_KILL, "discovering the variable list");
    return tokens;
}

}  // namespace validator
