// The mouse list: parent, at most one tooltip, areas with handlers, end of
// parent, end of list, and nothing set that only another kind of record uses.
#include "number_text.h"
#include "record_check_support.h"
#include "record_checks.h"

#include <cstring>

namespace validator::records {
namespace {

// The fallback is needed because the caller builds a record's label before it rejects an unknown
// kind.
const char* mouse_kind_name(int32_t kind)
{
    switch (kind) {
    case MOUSE_RECORD_END_OF_LIST:
        return "end-of-list";
    case MOUSE_RECORD_PARENT:
        return "parent";
    case MOUSE_RECORD_CHILD:
        return "mouse area";
    case MOUSE_RECORD_END_OF_PARENT:
        return "end-of-parent";
    case MOUSE_RECORD_TOOLTIP:
        return "tooltip";
    default:
        return "unknown";
    }
}


}  // namespace

// Walks the list once as a small state machine: `at` holds the stage reached, and each record is
// judged against it before moving it on. Order faults do not stop the walk, except at an
// end-of-list record, so one run can report several findings.
check_result check_mouse_list(check_context& context)
{
    return with_module(context, "records.mouse_list", [](standin::gauge_module& module, findings& found) {
        const MOUSERECT* list = module.header().mouse_list;
        if (list == nullptr) {
            found.fail("the gauge has no mouse list");
            return;
        }
        // Expected order: parent, at most one tooltip, areas, end of parent, end of list.
        enum stage { want_parent, after_parent, in_areas, after_end_parent, done } at = want_parent;
        size_t areas = 0;
        std::string tooltip;
        for (size_t i = 0; at != done; ++i) {
            // The list carries no length, so the walk relies on its end record; this limit is
            // tested before the record is read and stops a list that lacks one.
            if (i == longest_walk) {
                found.fail("the mouse list runs past " + std::to_string(longest_walk) +
                           " records without an end-of-list record");
                break;
            }
            const MOUSERECT& record = list[i];
            std::string which = "mouse record " + std::to_string(i + 1) + " (" + mouse_kind_name(record.record_kind) + ")";
            bool in_order = false;
            switch (record.record_kind) {
            case MOUSE_RECORD_PARENT:
                // The order is judged against the old stage, then the stage moves on even for a
                // misplaced record, so that one fault does not make its followers fail too. In
                // parent, area, tooltip, end of parent, end of list, only the tooltip is reported.
                in_order = at == want_parent;
                at = after_parent;
                break;
            case MOUSE_RECORD_TOOLTIP:
                in_order = at == after_parent;
                // Moving to the areas stage makes a second tooltip out of order.
                at = in_areas;
                break;
            case MOUSE_RECORD_CHILD:
                // The tooltip is optional, so an area may follow the parent directly.
                in_order = at == after_parent || at == in_areas;
                at = in_areas;
                ++areas;
                break;
            case MOUSE_RECORD_END_OF_PARENT:
                // A parent with no areas is accepted.
                in_order = at == after_parent || at == in_areas;
                at = after_end_parent;
                break;
            case MOUSE_RECORD_END_OF_LIST:
                in_order = at == after_end_parent;
                at = done;
                break;
            default:
                found.fail(which + " has the kind " + std::to_string(record.record_kind) + ", which the host does not know");
                at = done;
                // Skips the field checks for a record of unknown kind; the loop condition then
                // ends the walk, as the stage is already `done`.
                continue;
            }
            if (!in_order) {
                found.fail(which + " is out of order: a list is parent, tooltip, areas, end of parent, end of list");
                if (record.record_kind == MOUSE_RECORD_END_OF_LIST) {
                    // Leaves the loop, not a switch: a misplaced end of list gets the order
                    // message alone, without the field checks below.
                    break;
                }
            }
            if (record.record_kind == MOUSE_RECORD_CHILD) {
                if (record.action.handler == nullptr) {
                    found.fail(which + " has no mouse handler");
                }
                if (record.click_flags != MOUSE_LEFT_SINGLE) {
                    found.fail(which + " has the click flags " + hex(record.click_flags) + ", expected 0x20000000");
                }
                if (record.key_event != 0 || record.help_id != 0 || record.tooltip_args != nullptr) {
                    found.fail(which + " sets fields that must be zero (key event, help id, tooltip arguments)");
                }
                // A width or height of zero passes; only negative sizes fail.
                if (record.box.width < 0 || record.box.height < 0) {
                    found.fail(which + " has a box of negative size");
                }
                if (record.cursor != CURSOR_NONE && record.cursor != CURSOR_UP_ARROW &&
                    record.cursor != CURSOR_DOWN_ARROW && record.cursor != CURSOR_HAND) {
                    // An unusual cursor is only a warning, unlike the other area checks, which
                    // fail.
                    found.warn(which + " shows cursor " + std::to_string(record.cursor) +
                               ", none of -1, 1, 2 and 5 that the gauges use");
                }
                // Areas must stop here, since the checks below reject the click flags that an area
                // is required to have.
                continue;
            }
            // From here on the record is a parent, a tooltip or one of the two end records, and
            // its box must be zero in all four fields.
            bool empty_box = record.box.x == 0 && record.box.y == 0 && record.box.width == 0 && record.box.height == 0;
            if (!empty_box || record.cursor != CURSOR_NONE || record.click_flags != 0 || record.key_event != 0 ||
                record.help_id != 0) {
                found.fail(which + " sets a box, cursor or flags; only mouse areas carry them");
            }
            if (record.record_kind == MOUSE_RECORD_TOOLTIP) {
                if (record.action.tooltip_text == nullptr || record.action.tooltip_text[0] == '\0') {
                    found.fail(which + " has no text");
                } else {
                    // Reads at most 256 bytes, so a text without a terminator cannot run the copy
                    // on without limit; a text of 300 characters is shown by its first 256.
                    tooltip.assign(record.action.tooltip_text, strnlen(record.action.tooltip_text, 256));
                }
                // The pointer is tested before its first entry is read; a tooltip needs an
                // argument list that is present but whose first entry is all zero.
                if (record.tooltip_args == nullptr || !all_zero(record.tooltip_args[0])) {
                    found.fail(which + " does not refer to an empty argument list");
                }
            } else if (record.action.handler != nullptr || record.tooltip_args != nullptr) {
                found.fail(which + " carries a handler or tooltip, which it does not use");
            }
        }
        // Also reached after failures, except for a missing list, which returned earlier. The
        // count includes areas that were out of order, and the tooltip is the last one with text.
        found.summary(count_text(areas, "area") + (tooltip.empty() ? ", no tooltip" : ", tooltip \"" + tooltip + "\""));
    });
}

}  // namespace validator::records
