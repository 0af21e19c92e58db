// File names of pictures that share a folder: one per gauge or window, and
// never the same two, so that no picture replaces another.

#include "picture_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of distinct_file_name_parts: the names to turn into file name parts, and the parts
// expected at the same positions.
struct naming_case {
    const char* what;
    std::vector<std::string> names;
    // Parts already in use before the first name is looked at. They are compared without regard to
    // case as well: window00 gives way to Window00.
    std::vector<std::string> taken;
    std::vector<std::string> parts;
};

// Order decides who keeps the plain part. "Clock#2" becomes Clock-2 first, so the real "Clock-2"
// has to take Clock-2-2. For "A-2", "A", "A" the third would be A-2, finds it taken and becomes
// A-3.
TEST(picture_file_names, names_that_would_share_a_file_are_kept_apart)
{
    const std::string long_name(120, 'L');
    const naming_case cases[] = {
        {"distinct names keep their plain parts",
         {"ZEL2_VSI", "ZEL2_VSI#2", "Window00"}, {}, {"ZEL2_VSI", "ZEL2_VSI-2", "Window00"}},
        {"a gauge named as another's second copy",
         {"Clock#2", "Clock-2"}, {}, {"Clock-2", "Clock-2-2"}},
        {"letter case alone: one file on Windows",
         {"Clock", "CLOCK", "clock"}, {}, {"Clock", "CLOCK-2", "clock-3"}},
        {"the same past the kept length",
         {long_name + "a", long_name + "b"}, {}, {std::string(100, 'L'), std::string(100, 'L') + "-2"}},
        {"a gauge named as a window's still",
         {"Window00", "window00"}, {"Window00"}, {"Window00-2", "window00-3"}},
        {"a number taken by an earlier name is passed over",
         {"A-2", "A", "A"}, {}, {"A-2", "A", "A-3"}},
        {"device names stay files",
         {"CON", "con"}, {}, {"_CON", "_con-2"}},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bench::distinct_file_name_parts(c.names, c.taken), c.parts);
    }
}

// The name at index i gets the number i + 1, and the first stays bare. Numbering that started
// again at 2 for each name would need about 12.5 million tries here.
TEST(picture_file_names, many_alike_names_are_numbered_in_order)
{
    const std::vector<std::string> names(5000, "Gauge");
    const std::vector<std::string> parts = bench::distinct_file_name_parts(names);
    ASSERT_EQ(parts.size(), names.size());
    EXPECT_EQ(parts[0], "Gauge");
    EXPECT_EQ(parts[1], "Gauge-2");
    EXPECT_EQ(parts[4999], "Gauge-5000");
}

}  // namespace
