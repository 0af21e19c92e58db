// The live panel's responses: the rules it answers the gauges with, and the
// page's switch. A change takes effect from the next cycle on.
#include "live_panel.h"

namespace bench {

void live_panel::set_responses(std::optional<responses> rules, bool enabled)
{
    answers_.set_rules(std::move(rules), enabled, *session_);
    changed();
}

void live_panel::enable_responses(bool enabled)
{
    answers_.set_enabled(enabled, *session_);
    changed();
}

}  // namespace bench
