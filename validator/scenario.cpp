#include "scenario.h"

#include "loader_trace.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace validator {

void fresh_host()
{
    standin::panel_host::get().reset();
    host_call_log::get().clear();
    // Without this, a table written to by one module would still show as damage in the next one's
    // kill check.
    host_call_log::get().restore_table();
    loader_trace::clear();
}

std::unique_ptr<loaded_module> load_traced(const std::filesystem::path& file)
{
    auto loaded = std::make_unique<loaded_module>(file);
    // The trace hooks in through the module's linkage, so it can start only after the module
    // object exists. An empty answer means success; on a problem the throw makes the unique_ptr
    // destroy the module object.
    std::string problem = loader_trace::attach(&loaded->module().linkage());
    if (!problem.empty()) {
        throw std::runtime_error(problem);
    }
    return loaded;
}

void set_variables(const std::vector<int32_t>& tokens, double value)
{
    for (int32_t token : tokens) {
        standin::panel_host::get().set_variable(token, value);
    }
}

namespace {
// Compares representations, not numbers: two NaNs with the same bits match, which == would deny,
// and 0.0 differs from -0.0, which == would accept.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// Walks the common length of the two draws and stops at the first mismatch, testing an element's
// values before its text and hidden state. A difference in length is reported last, so a mismatch
// that can be named wins.
std::string first_difference(const std::vector<element_observation>& expected,
                             const std::vector<element_observation>& seen, const std::vector<ELEMENT_HEADER*>& chain)
{
    for (size_t i = 0; i < expected.size() && i < seen.size(); ++i) {
        std::string who = i < chain.size() ? describe_element(chain[i], i) : "element " + std::to_string(i);
        for (size_t v = 0; v < expected[i].values.size() && v < seen[i].values.size(); ++v) {
            if (!same_bits(expected[i].values[v], seen[i].values[v])) {
                return who + " gave " + format_double(seen[i].values[v]) + " where it gives " +
                       format_double(expected[i].values[v]);
            }
        }
        if (expected[i].text != seen[i].text) {
            return who + " showed \"" + seen[i].text + "\" where it shows \"" + expected[i].text + "\"";
        }
        if (expected[i].hidden != seen[i].hidden) {
            return who + (seen[i].hidden ? " was hidden" : " was shown") + " where it is " +
                   (expected[i].hidden ? "hidden" : "shown");
        }
    }
    if (expected.size() != seen.size()) {
        return "the draws differ in length";
    }
    return "";
}

void report_overruns(const std::vector<element_observation>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                     uint32_t buffer_size, const std::string& when, findings& found)
{
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].overrun != 0) {
            found.fail(describe_element(chain[i], i) + " wrote " + std::to_string(drawn[i].overrun) +
                       " bytes past its " + std::to_string(buffer_size) + "-byte text buffer " + when);
        }
    }
}

void value_report::see(const std::vector<element_observation>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                       const std::string& inputs)
{
    static const char* axes[] = {"x", "y", "rotation"};
    for (size_t i = 0; i < drawn.size() && i < chain.size(); ++i) {
        const ELEMENT_HEADER* element = chain[i];
        if (element->kind == ELEMENT_TYPE_STRING) {
            continue;
        }
        for (size_t v = 0; v < drawn[i].values.size(); ++v) {
            double value = drawn[i].values[v];
            std::string what;
            // Finiteness comes first, so a NaN is recorded as such and never reaches the frame
            // test. An icon with 2 frames accepts 0 and 1; 2, -1 and 0.5 are recorded.
            if (!std::isfinite(value)) {
                what = format_double(value);
            } else if (element->kind == ELEMENT_TYPE_ICON) {
                int32_t count = reinterpret_cast<const ELEMENT_ICON*>(element)->icon_count;
                if (value < 0 || value >= count || value != std::floor(value)) {
                    what = "frame " + format_double(value) + " of " + std::to_string(count);
                }
            }
            if (what.empty()) {
                continue;
            }
            std::string who = describe_element(element, i);
            if (drawn[i].values.size() > 1) {
                // Axis names repeat every three values, so the value at index 4 is named y; a lone
                // value gets no axis.
                who += std::string(" ") + axes[v % 3];
            }
            seen_values& seen = by_element_[std::to_string(i) + "/" + std::to_string(v)];
            seen.element = who;
            // At most 8 different values and 4 different inputs are kept per entry, so a long run
            // of draws still gives a readable note; sightings with further inputs are just
            // counted.
            if (seen.values.size() < 8) {
                seen.values.insert(what);
            }
            if (std::find(seen.inputs.begin(), seen.inputs.end(), inputs) == seen.inputs.end()) {
                if (seen.inputs.size() < 4) {
                    seen.inputs.push_back(inputs);
                } else {
                    ++seen.more_inputs;
                }
            }
        }
    }
}

void value_report::add_to(findings& found) const
{
    // Keys sort as text, so element 10 comes before element 2 in the notes.
    for (const auto& [key, seen] : by_element_) {
        std::string values;
        for (const std::string& value : seen.values) {
            values += (values.empty() ? "" : ", ") + value;
        }
        std::string inputs;
        for (const std::string& input : seen.inputs) {
            inputs += (inputs.empty() ? "" : "; ") + input;
        }
        if (seen.more_inputs != 0) {
            inputs += "; and " + std::to_string(seen.more_inputs) + " more";
        }
        // A note on a passing check, not a fault: the gauges hand values on
        // unlimited by design, and the host decides where such a value goes.
        found.note("as expected: " + seen.element + " hands its inputs on unlimited, so it gave the host " + values +
                   " (" + inputs + "); placing such values is the host's task, and nothing faulted");
    }
}

std::string sound_state()
{
    gauge_sound_ledger_record ledger = standin::panel_host::sound_ledger();
    return "mapped " + std::to_string(ledger.attach_count) + ", unmapped " + std::to_string(ledger.detach_count) +
           ", TerminateSounds " + std::to_string(ledger.terminate_calls);
}

// Call this while the module object still exists, since the names are read through it. The three
// tests do not stop at the first fault, so one kill can yield several findings.
void check_after_kill(loaded_module& loaded, const std::string& when, findings& found)
{
    for (const std::string& name : loaded.module().registered_names()) {
        found.fail("after " + when + " the name \"" + name +
                   "\" is still registered; a module withdraws its names at PRE_KILL");
    }
    if (sound_library_place::mapped()) {
        found.fail("after " + when + " the sound library is still loaded (" + sound_state() +
                   "); a kill releases what the gauge bound");
    }
    std::string damage = host_call_log::get().table_damage();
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
        if (call.stale) {
            found.fail(std::string(loader_call_name(call.kind)) + (call.kind == loader_call_kind::resolve ? " of \"" + call.name + "\"" : "") +
                       " during " + call.activity +
                       " used a handle whose library had been released and unloaded; a released handle names nothing");
        }
        if ((call.kind == loader_call_kind::load || call.kind == loader_call_kind::find) &&
            call.name != "GaugeSound") {
            found.fail(std::string(loader_call_name(call.kind)) + "(\"" + call.name + "\") during " + call.activity +
                       "; the only library a module binds is GaugeSound");
        }
        // A load that gave no handle owes no release: three loads with one failure need two
        // releases. A find has its name tested above but is not counted.
        if (call.kind == loader_call_kind::load && call.handle != 0) {
            ++loads;
        }
        if (call.kind == loader_call_kind::release) {
            ++releases;
        }
    }
    // The balance is due once the module is done with the library; asked earlier, a load still in
    // use would be reported as unreleased.
    if (loads != releases) {
        found.fail("the module loaded the sound library " + std::to_string(loads) + " times and released it " +
                   std::to_string(releases) + " times");
    }
}

}  // namespace validator
