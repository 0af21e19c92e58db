// The needles' calibration tables: one per needle, 2 to 11 points whose
// values rise strictly and whose pixels give a direction.
#include "record_check_support.h"
#include "record_checks.h"
#include "loaded_module.h"
#include "number_text.h"

#include <cmath>
#include <map>

namespace validator::records {

// Records a fault and goes on to the next point or needle, so one run gathers the faults of the
// whole chain.
check_result check_calibration(check_context& context)
{
    return with_module(context, "records.calibration", [](standin::gauge_module& module, findings& found) {
        chain_walk walk = walk_chain(module.header());
        // Keyed by the table's address, with the first needle seen using it as the value; two
        // tables of equal content at different addresses do not count as shared.
        std::map<const NONLINEARITY*, std::string> tables;
        size_t needles = 0;
        for (size_t index = 0; index < walk.elements.size(); ++index) {
            if (walk.elements[index]->kind != ELEMENT_TYPE_NEEDLE) {
                continue;
            }
            ++needles;
            auto* needle = reinterpret_cast<const ELEMENT_NEEDLE*>(walk.elements[index]);
            std::string who = describe_element(walk.elements[index], index);
            if (needle->calibration == nullptr) {
                found.fail(who + " has no calibration table");
                continue;
            }
            // emplace leaves an existing entry alone, so shared->second still names the first
            // owner: a third needle on the same table is reported against the first, not the
            // second.
            auto [shared, fresh] = tables.emplace(needle->calibration, who);
            if (!fresh) {
                found.fail(who + " shares its calibration table with " + shared->second +
                           "; each needle has its own");
            }
            int32_t count = needle->calibration_count;
            // The count bounds the reads below, so a table with a count out of range is left
            // unread.
            if (count < 2 || count > 11) {
                found.fail(who + "'s calibration table has " + std::to_string(count) + " points, expected 2 to 11");
                continue;
            }
            for (int32_t i = 0; i < count; ++i) {
                const NONLINEARITY& point = needle->calibration[i];
                std::string which = who + "'s calibration point " + std::to_string(i + 1);
                // A value that is not finite gets this fault alone. The order test is negated so
                // that equal values fail, and so does a value that follows a NaN: 0, 10, 10 fails
                // at point 3.
                if (!std::isfinite(point.value)) {
                    found.fail(which + " has the value " + format_double(point.value));
                } else if (i > 0 && !(point.value > needle->calibration[i - 1].value)) {
                    found.fail(which + " has the value " + format_double(point.value) + " after " +
                               format_double(needle->calibration[i - 1].value) +
                               ": values rise strictly along the table");
                }
                // Both coordinates must match: a point straight above the needle shares its x and
                // still gives a direction.
                if (point.pixel.x == walk.elements[index]->position.x &&
                    point.pixel.y == walk.elements[index]->position.y) {
                    found.fail(which + " lies on the needle's own position and gives no direction");
                }
                if (point.host_degrees != 0) {
                    found.fail(which + " fills the field that belongs to the host");
                }
            }
        }
        found.summary(count_text(needles, "needle") + ", each table of 2 to 11 strictly rising points");
    });
}

}  // namespace validator::records
