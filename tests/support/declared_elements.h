/*
 * Walks a module's element chain and a table of expected rows in step. The fields that all kinds
 * share are compared through the header; for needles and icons the header pointer is then read as
 * the full record and passed to a check of its own. That cast relies on the header lying at the
 * start of both records. The checks report through gtest and return nothing, so a caller learns of
 * a mismatch only from the test result.
 */
#pragma once

// An instrument's element table, row by row, checked against the chain a
// loaded module hands the host: the values of each row that the frame
// contract suite leaves to the instrument (positions, pivots, draw flags,
// source tokens, calibration tables, icon counts).
#include "gauge_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct declared_point {
    int32_t x;
    int32_t y;
    double value;
};

struct declared_element {
    int32_t kind;
    int32_t bitmap_id;
    PIXPOINT position;
    PIXPOINT pivot;
    uint32_t draw_flags;
    int32_t source_token = 0;                  // needles and icons
    std::vector<declared_point> calibration{};  // needles
    int32_t icon_count = 0;                    // icons
};

// A needle must have a callback and a calibration table, so a row for one needs its points filled
// in: the pointer has to be non-null whatever the count.
inline void expect_declared_needle(const ELEMENT_NEEDLE& needle, const declared_element& row)
{
    EXPECT_EQ(needle.source.token, row.source_token);
    EXPECT_NE(needle.callback, nullptr);
    // Fatal, because the loop below indexes the module's table by the row's size; a shorter table
    // would be read past its end.
    ASSERT_EQ(needle.calibration_count, static_cast<int32_t>(row.calibration.size()));
    ASSERT_NE(needle.calibration, nullptr);
    for (size_t i = 0; i < row.calibration.size(); ++i) {
        SCOPED_TRACE("calibration point " + std::to_string(i + 1));
        EXPECT_EQ(needle.calibration[i].pixel.x, row.calibration[i].x);
        EXPECT_EQ(needle.calibration[i].pixel.y, row.calibration[i].y);
        EXPECT_EQ(needle.calibration[i].value, row.calibration[i].value);
        EXPECT_EQ(needle.calibration[i].host_degrees, 0);
    }
}

inline void expect_declared_icon(const ELEMENT_ICON& icon, const declared_element& row)
{
    EXPECT_EQ(icon.source.token, row.source_token);
    EXPECT_EQ(icon.mode, 3);
    EXPECT_EQ(icon.icon_count, row.icon_count);
    EXPECT_NE(icon.callback, nullptr);
}

inline void expect_declared_chain(const std::vector<ELEMENT_HEADER*>& chain, const std::vector<declared_element>& rows)
{
    // Fatal for the same reason as the calibration count: chain[i] is indexed by the number of
    // rows. It leaves only this function, and the calling test carries on.
    ASSERT_EQ(chain.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const ELEMENT_HEADER& element = *chain[i];
        const declared_element& row = rows[i];
        EXPECT_EQ(element.kind, row.kind);
        EXPECT_EQ(element.bitmap_id, row.bitmap_id) << std::hex << element.bitmap_id;
        EXPECT_EQ(element.position.x, row.position.x);
        EXPECT_EQ(element.position.y, row.position.y);
        EXPECT_EQ(element.pivot.x, row.pivot.x);
        EXPECT_EQ(element.pivot.y, row.pivot.y);
        EXPECT_EQ(element.draw_flags, row.draw_flags) << std::hex << element.draw_flags;
        if (row.kind == ELEMENT_TYPE_NEEDLE) {
            expect_declared_needle(*reinterpret_cast<const ELEMENT_NEEDLE*>(&element), row);
        } else if (row.kind == ELEMENT_TYPE_ICON) {
            expect_declared_icon(*reinterpret_cast<const ELEMENT_ICON*>(&element), row);
        }
    }
}

}  // namespace test_support
