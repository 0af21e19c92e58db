// The element chain as a list: it ends, each element once, each pointing back
// to its gauge; and the fields every element carries whatever its kind.
#include "record_check_support.h"
#include "record_checks.h"
#include "loaded_module.h"

namespace validator::records {

// Three checks that each walk the chain afresh and then loop over the elements the walk reached,
// adding a failure for every element that breaks a rule. The first check also passes on the
// problems the walk itself met; the other two look at the elements alone. The index in the walk
// goes into each description, so a message can be traced to its place in the chain.
check_result check_chain_walk(check_context& context)
{
    return with_module(context, "records.chain_walk", [](standin::gauge_module& module, findings& found) {
        GAUGEHDR& header = module.header();
        chain_walk walk = walk_chain(header);
        for (const std::string& problem : walk.problems) {
            found.fail(problem);
        }
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            if (walk.elements[index]->gauge != &header) {
                found.fail(describe_element(walk.elements[index], index) +
                           " does not refer back to the module's gauge header");
            }
        }
        // An empty chain has no front element to look at.
        if (!walk.elements.empty()) {
            const ELEMENT_HEADER* root = walk.elements.front();
            if (root->kind != ELEMENT_TYPE_STATIC_IMAGE || root->position.x != 0 || root->position.y != 0) {
                found.fail("the root is " + describe_element(root, 0) + " at (" + std::to_string(root->position.x) +
                           ", " + std::to_string(root->position.y) + "); the root is a static image at (0, 0)");
            }
        }
        found.summary(std::to_string(walk.elements.size()) + " elements, each once, ending in a null next list");
    });
}

// Requires a list even for an element without failures: a null pointer is a fault, and an empty
// list is one end record.
check_result check_failure_lists(check_context& context)
{
    return with_module(context, "records.failure_lists", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            // Only the first record is read, because an all-zero one ends the list. The whole
            // record is tested, so a key of 0 with another field set still fails, and the message
            // then shows key 0.
            const FAILURE_RECORD* list = walk.elements[index]->failure_list;
            if (list == nullptr) {
                found.fail(describe_element(walk.elements[index], index) + " has no failure list");
            } else if (!all_zero(list[0])) {
                found.fail(describe_element(walk.elements[index], index) + "'s failure list starts with key " +
                           std::to_string(list[0].failure_key) +
                           " where it holds only the all-zero end record");
            }
        }
        found.summary("every failure list is the single all-zero record");
    });
}

check_result check_draw_flags(check_context& context)
{
    return with_module(context, "records.draw_flags", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            uint32_t flags = walk.elements[index]->draw_flags;
            std::string who = describe_element(walk.elements[index], index);
            if ((flags & DRAW_FLAG_HIDDEN) != 0) {
                found.fail(who + " starts hidden (draw flags " + hex(flags) + "); every element starts visible");
            }
            // The hide bit has had its own test above; with it masked out, 0x83 plus that bit
            // gives one failure instead of two.
            uint32_t image_flags = flags & ~DRAW_FLAG_HIDDEN;
            if (image_flags != DRAW_FLAGS_PLAIN && image_flags != DRAW_FLAGS_FILTERED) {
                found.fail(who + " has the draw flags " + hex(flags) + ", expected 0x83 or 0x4083");
            }
        }
        found.summary("0x83 or 0x4083, hide bit clear");
    });
}

}  // namespace validator::records
