/*
 * Turns recorded draws of a gauge into texts and findings. first_difference compares two draws and
 * describes where they part, and report_overruns fails each text that ran past its buffer.
 * value_report works in two steps: see is called for each draw with a description of its inputs
 * and gathers odd values in by_element_, then add_to writes one note for each gathered entry.
 * Position i in a draw belongs to position i in the element chain throughout.
 */
#include "draw_comparison.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace validator {

using standin::describe_element;

namespace {
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

std::string first_difference(const std::vector<standin::element_state>& expected,
                             const std::vector<standin::element_state>& seen, const std::vector<ELEMENT_HEADER*>& chain)
{
    for (size_t i = 0; i < expected.size() && i < seen.size(); ++i) {
        // A draw may hold more elements than the chain; those are named by their index alone.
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
    // Reached only when all the elements both draws have agree, so a difference within an element
    // is reported before one in length.
    if (expected.size() != seen.size()) {
        return "the draws differ in length";
    }
    return "";
}

void report_overruns(const std::vector<standin::element_state>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
                     uint32_t buffer_size, const std::string& when, findings& found)
{
    // chain must be at least as long as drawn, since it is indexed here without a check.
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].text_overrun_bytes != 0) {
            found.fail(describe_element(chain[i], i) + " wrote " + std::to_string(drawn[i].text_overrun_bytes) +
                       " bytes past its " + std::to_string(buffer_size) + "-byte text buffer " + when);
        }
    }
}

void value_report::see(const std::vector<standin::element_state>& drawn, const std::vector<ELEMENT_HEADER*>& chain,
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
            // Tested first because NaN fails every comparison in the frame test below except the
            // last.
            if (!std::isfinite(value)) {
                what = format_double(value);
            } else if (element->kind == ELEMENT_TYPE_ICON) {
                int32_t count = reinterpret_cast<const ELEMENT_ICON*>(element)->icon_count;
                // Frames are whole numbers from 0 to count - 1: with 2 frames, 0 and 1 pass, while
                // 2, -1 and 0.5 are noted.
                if (value < 0 || value >= count || value != std::floor(value)) {
                    what = "frame " + format_double(value) + " of " + std::to_string(count);
                }
            }
            if (what.empty()) {
                continue;
            }
            std::string who = describe_element(element, i);
            // An element with a single value needs no axis name; with several, value 0 is x, 1 is
            // y and 2 is rotation.
            if (drawn[i].values.size() > 1) {
                who += std::string(" ") + axes[v % 3];
            }
            // One entry for each element and value index, so later draws add to it. The map sorts
            // keys as text, so the notes for element 10 come before those for element 2.
            seen_values& seen = by_element_[std::to_string(i) + "/" + std::to_string(v)];
            seen.element = who;
            // At most eight different values are kept to bound the length of the note; the set
            // drops repeats.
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
    for (const auto& [key, seen] : by_element_) {
        std::string values;
        for (const std::string& value : seen.values) {
            values += (values.empty() ? "" : ", ") + value;
        }
        std::string inputs;
        for (const std::string& input : seen.inputs) {
            inputs += (inputs.empty() ? "" : "; ") + input;
        }
        // Inputs beyond the four kept appear as a count, for example "; and 2 more".
        if (seen.more_inputs != 0) {
            inputs += "; and " + std::to_string(seen.more_inputs) + " more";
        }
        // A note on a passing check, not a fault: the gauges hand values on
        // unlimited by design, and the host decides where such a value goes.
        found.note("as expected: " + seen.element + " hands its inputs on unlimited, so it gave the host " + values +
                   " (" + inputs + "); placing such values is the host's task, and nothing faulted");
    }
}

}  // namespace validator
