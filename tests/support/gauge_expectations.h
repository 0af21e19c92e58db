#pragma once

// What each of the fourteen gauges declares, from its instrument's tables:
// element kinds in chain order (S static image, N needle, T string, I icon,
// M moving image, P sprite), root bitmap id, variable count, tooltip and
// mouse areas.
#include "gauge_records.h"

#include <string>
#include <vector>

namespace test_support {

struct expected_area {
    PIXBOX box;
    int32_t cursor;
};

struct gauge_expectation {
    std::string name;
    std::string element_kinds;
    std::vector<int32_t> bitmap_ids;  // per element, -1 for strings
    int variable_count;
    std::string tooltip;  // empty: no tooltip record
    std::vector<expected_area> areas;
};

inline const std::vector<gauge_expectation>& gauge_expectations()
{
    static const PIXBOX whole{0, 0, 0, 0};
    static const std::vector<gauge_expectation> all = {
        {"ZEL2_VSI", "SN", {0x1300, 0x1400}, 1, "Vertical Speed", {{whole, CURSOR_HAND}}},
        {"ZEL2_Altimeter", "STMMMN", {0x2100, -1, 0x1600, 0x1200, 0x1400, 0x1800}, 0, "Altitude", {{whole, CURSOR_HAND}}},
        {"ZEL2_AOA", "SN", {0x1400, 0x1500}, 1, "AoA", {{whole, CURSOR_HAND}}},
        {"ZEL2_G_Meter", "SNS", {0x1200, 0x1300, 0x1400}, 1, "G-Meter", {{whole, CURSOR_HAND}}},
        {"ZEL2_RMI", "SNTNNPTIN", {0x1400, 0x1600, -1, 0x1500, 0x1800, 0x100, -1, 0x1200, 0x2000}, 4,
         "Autopilot Heading Selector",
         {{{236, 242, 24, 49}, CURSOR_DOWN_ARROW},
          {{268, 242, 28, 48}, CURSOR_UP_ARROW},
          {{0, 240, 22, 53}, CURSOR_DOWN_ARROW},
          {{30, 239, 28, 55}, CURSOR_UP_ARROW}}},
        {"ZEL2_Compass", "SM", {0x1300, 0x100}, 0, "", {}},
        {"ZEL2_Clock", "SNNN", {0x1400, 0x1500, 0x1600, 0x1700}, 3, "", {}},
        {"ZEL2_Thrust_L", "SNS", {0x1200, 0x1100, 0x1300}, 0, "", {}},
        {"ZEL2_Thrust_R", "SNS", {0x1200, 0x1100, 0x1300}, 0, "", {}},
        {"ZEL2_EGT_L", "SNS", {0x1200, 0x1100, 0x1300}, 0, "EGT left", {{whole, CURSOR_UP_ARROW}}},
        {"ZEL2_EGT_R", "SNS", {0x1300, 0x1100, 0x1400}, 0, "EGT right", {{whole, CURSOR_HAND}}},
        {"ZEL3_Fuel_L_R", "SNN", {0x1400, 0x1500, 0x1600}, 0, "Fuel Quantity left/right", {{whole, CURSOR_HAND}}},
        {"ZEL2_Landing_Gear", "SIIII", {0x1700, 0x1500, 0x2000, 0x2100, 0x2200}, 6, "Gear Handle",
         {{{35, 262, 111, 144}, CURSOR_UP_ARROW}, {{53, 155, 107, 101}, CURSOR_DOWN_ARROW}}},
        {"ZEL2_Collective", "SI", {0x100, 0x1100}, 0, "Hide collective", {{{54, 48, 56, 103}, CURSOR_HAND}}},
    };
    return all;
}

// What a test says of a built gauge that has no row above: it fails there,
// never reads past the table.
inline std::string missing_expectation(const std::string& name)
{
    return "the gauge " + name + " has no expectation: add its row to tests/support/gauge_expectations.h "
           "(README, adding a gauge)";
}

inline const gauge_expectation* expectation_for(const std::string& name)
{
    for (const auto& expectation : gauge_expectations()) {
        if (expectation.name == name) {
            return &expectation;
        }
    }
    return nullptr;
}

}  // namespace test_support
