// Recorded flights (CSV): a table flies as the same keyframes would, and
// every malformed table is refused at its line and column with what was
// expected and the nearest name.
#include "bench_error.h"
#include "flight_table.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using bench::scenario;

// The same flight twice: as a table and as keyframes giving every variable.
const char* table_text =
    "\xEF\xBB\xBF# a recorded flight\r\n"
    "time, vertical_speed ,\"altitude\",84\r\n"
    "0,0,0,90\r\n"
    "\r\n"
    "2,1000,nan,95\r\n"
    "2,-1000,100,95\r\n"
    "4.5,+500,200,inf\r\n"
    "5,1e3,300,100\r\n";

// The table's five rows again, one keyframe each. JSON has no literal for nan or infinity, so
// those two stand as strings, and the table's +500 and 1e3 are written 500 and 1000. A change to a
// row in either text needs the same change in the other, or the frame-by-frame comparison fails.
const char* keyframes_text = R"({"keyframes": [
    {"time": 0, "values": {"vertical_speed": 0, "altitude": 0, "84": 90}},
    {"time": 2, "values": {"vertical_speed": 1000, "altitude": "nan", "84": 95}},
    {"time": 2, "values": {"vertical_speed": -1000, "altitude": 100, "84": 95}},
    {"time": 4.5, "values": {"vertical_speed": 500, "altitude": 200, "84": "inf"}},
    {"time": 5, "values": {"vertical_speed": 1000, "altitude": 300, "84": 100}}]})";

// A nan never equals itself, so == alone would fail wherever both flights give nan. Infinities of
// the same sign do compare equal and need no case of their own.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(flight_table, flies_as_the_same_keyframes_frame_by_frame_and_again_from_the_start)
{
    scenario table = bench::parse_scenario(table_text, "flight.csv");
    scenario keyframes = bench::parse_scenario(keyframes_text, "flight.json");
    // Asserted rather than expected, because the loops below run to the table's count and use the
    // same frame numbers for the keyframes.
    ASSERT_EQ(table.frame_count(), keyframes.frame_count());
    EXPECT_EQ(table.tokens(), keyframes.tokens());
    EXPECT_EQ(table.token_where.at(74), "flight.csv:2:23");
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the table from its start again
        for (int frame = 0; frame < table.frame_count(); ++frame) {
            auto a = table.values_at(table.frame_time(frame));
            auto b = keyframes.values_at(keyframes.frame_time(frame));
            // Walks the keyframes' values and looks each up in the table's; at() throws if the
            // table lacks one. A variable that only the table has would show in the comparison of
            // tokens above, not here.
            for (const auto& [token, value] : b) {
                EXPECT_TRUE(same(a.at(token), value)) << "frame " << frame << " token " << token << ": "
                                                      << a.at(token) << " != " << value;
            }
        }
    }
    // Before the first row the first row holds; at a step the later row counts.
    scenario late = bench::parse_scenario("time,heading\n3,10\n3,20\n4,30\n", "late.csv");
    EXPECT_EQ(late.values_at(0).at(84), 10);
    EXPECT_EQ(late.values_at(3).at(84), 20);
    // Halfway from the row at 3 to the row at 4, counted from the later of the two rows at 3: 20 +
    // 0.5 * (30 - 20) = 25. Starting from the earlier row would give 20.
    EXPECT_EQ(late.values_at(3.5).at(84), 25);
    EXPECT_EQ(late.values_at(1).at(84), 10);  // back before the start
}

TEST(flight_table, a_file_is_read_from_disk_and_named_in_its_messages)
{
    // The name is fixed, so each opening for output below replaces whatever the file held before.
    const auto file = std::filesystem::temp_directory_path() / "gauge-bench-flight-table-test.csv";
    {
        // The block closes the stream, so that the rows are on disk before the file is read.
        std::ofstream out(file, std::ios::binary);
        out << "time,heading\n0,10\n1,20\n";
    }
    {
        // Flying holds the file open (Windows keeps it from being removed meanwhile).
        scenario flight = bench::read_scenario_file(file.string());
        EXPECT_EQ(flight.duration, 1);
        // Halfway between the rows at 0 and 1, so 10 and 20 give 15.
        EXPECT_EQ(flight.values_at(0.5).at(84), 15);
    }
    {
        // The flight above has gone out of scope by now and no longer holds the file, which can
        // then be written again.
        std::ofstream out(file, std::ios::binary);
        out << "time,heading\n0,10\n1,x\n";
    }
    try {
        bench::read_scenario_file(file.string());
        FAIL() << "accepted a value that is not a number";
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + ":3:3: expected a number (or nan, inf, -inf) for heading "
                                                             "(84), got \"x\"");
    }
    // This form of remove throws on failure, so a refused read that still held the file open on
    // Windows would show here. With the file gone, the next line checks that a missing file is
    // refused with a bench_error too.
    std::filesystem::remove(file);
    EXPECT_THROW(bench::read_scenario_file(file.string()), bench::bench_error);
}

struct malformed_case {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    std::string name;
    std::string text;
    // The whole message, compared for equality: a change of wording in the reader has to be made
    // here as well.
    std::string message;
};

class malformed_table : public ::testing::TestWithParam<malformed_case> {};

TEST_P(malformed_table, is_refused_at_its_line_and_column)
{
    // Only a bench_error counts as a refusal; an exception of another type leaves the try block
    // and fails the test.
    try {
        bench::parse_scenario(GetParam().text, "f.csv");
        FAIL() << "accepted " << GetParam().text;
    } catch (const bench::bench_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Columns count from 1 and point at the field to blame. In "time,heading,84" the second naming of
// token 84 starts at 14, after 5 + 8 characters. A row that is too short is blamed just past its
// end: "1,2" gives column 4. A quote left open is blamed where it opens. 1e400 is beyond a
// double's range and is refused, not read as inf. At 18 frames a second, 55555 s is the last whole
// second under 1000000 frames, since 55556 * 18 = 1000008.
INSTANTIATE_TEST_SUITE_P(
    tables, malformed_table,
    ::testing::Values(
        malformed_case{"empty", "", "f.csv: expected a recorded flight: a header line (time and host variables by "
                                    "name), then a row for each sample; the file has none"},
        malformed_case{"header_only", "time,heading\n", "f.csv: expected a row of values after the header; the table has none"},
        malformed_case{"unknown_name", "time,vertical_sped\n0,1\n",
                       "f.csv:1:6: expected a host variable by name or token, or time, as the column's name, got "
                       "\"vertical_sped\" (did you mean vertical_speed?)"},
        malformed_case{"no_time", "tme,heading\n0,1\n",
                       "f.csv:1:1: expected a host variable by name or token, or time, as the column's name, got "
                       "\"tme\" (did you mean time?)"},
        malformed_case{"time_missing", "heading\n0\n", "f.csv:1:1: expected a column named time, the sample's time in seconds"},
        malformed_case{"a_column_twice", "time,heading,84\n0,1,1\n",
                       "f.csv:1:14: expected each host variable in one column: heading (84) is named again here "
                       "(first at f.csv:1:6)"},
        malformed_case{"time_twice", "time,heading,time\n0,1,1\n", "f.csv:1:14: expected one time column; it is named again here"},
        malformed_case{"too_few_fields", "time,heading,altitude\n0,1,2\n1,2\n",
                       "f.csv:3:4: expected 3 fields, as the header names, got 2"},
        malformed_case{"too_many_fields", "time,heading\n0,1,2\n", "f.csv:2:5: expected 2 fields, as the header names, got 3"},
        malformed_case{"not_a_number", "time,heading\n0,1\n1,1..5\n",
                       "f.csv:3:3: expected a number (or nan, inf, -inf) for heading (84), got \"1..5\""},
        malformed_case{"an_empty_value", "time,heading\n0,\n",
                       "f.csv:2:3: expected a number (or nan, inf, -inf) for heading (84), got \"\""},
        malformed_case{"a_number_too_large", "time,heading\n0,1e400\n",
                       "f.csv:2:3: expected a number (or nan, inf, -inf) for heading (84), got \"1e400\""},
        malformed_case{"time_backward", "time,heading\n0,1\n2,1\n1.5,1\n",
                       "f.csv:4:1: expected a time not before the row above's (1.5 s is before 2 s): rows go "
                       "forward in time"},
        malformed_case{"time_negative", "time,heading\n-1,1\n", "f.csv:2:1: expected a time in seconds, 0 or more, got \"-1\""},
        malformed_case{"time_not_a_number", "time,heading\nnan,1\n", "f.csv:2:1: expected a time in seconds, 0 or more, got \"nan\""},
        malformed_case{"an_open_quote", "time,\"heading\n0,1\n", "f.csv:1:6: expected a closing quote (\") for the field begun here"},
        malformed_case{"text_after_a_quote", "time,\"heading\"x\n0,1\n", "f.csv:1:15: expected a comma after the quoted field"},
        malformed_case{"too_long", "time,heading\n0," + std::string(70000, '1') + "\n",
                       "f.csv:2:1: expected a line of at most 65536 bytes"},
        malformed_case{"too_many_frames", "time,heading\n0,1\n60000,1\n",
                       "f.csv: the recorded flight lasts 60000.0 s: expected fewer than 1000000 frames at 18 a second (at most 55555 s)"}),
    [](const auto& named) { return named.param.name; });

TEST(flight_table, takes_257_columns_and_refuses_258)
{
    // Builds a table of one row with the given number of variables besides time, so it has one
    // column more than its argument.
    auto table_of = [](int variables) {
        std::string header = "time", row = "0";
        for (int i = 0; i < variables; ++i) {
            // Columns are named by token number, from 1000 up, so that no two name the same
            // variable and the refusal of repeated columns is not met.
            header += "," + std::to_string(1000 + i);
            row += ",1";
        }
        return header + "\n" + row + "\n";
    };
    // 256 variables and the time column make the 257 columns; tokens() leaves time out. One
    // variable more makes 258.
    EXPECT_EQ(bench::parse_scenario(table_of(256), "f.csv").tokens().size(), 256u);
    EXPECT_THROW(bench::parse_scenario(table_of(257), "f.csv"), bench::bench_error);
}

}  // namespace
