// Every bound a user's panel or scenario meets, on both sides of its edge:
// the last value accepted and the first refused, so that a bound moved by
// one fails here.
#include "bench_error.h"
#include "input_limits.h"
#include "panel_layout.h"
#include "scenario.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace limits = bench::limits;

// One input on one side of a bound. The accepted and the refused side are separate cases, so a
// failure tells by its name which way the bound moved.
struct edge_case {
    std::string name;
    // Held as a function so that the parsing runs inside the test, where an exception can be
    // judged, and not while the list of cases is being built.
    std::function<void()> read;
    // Empty: accepted. Otherwise the words the refusal must hold.
    std::string refusal;
};

// Lets GoogleTest show a case by its name; a struct holding a std::function has no readable form
// of its own.
void PrintTo(const edge_case& edge, std::ostream* out)
{
    *out << edge.name;
}

class input_edge : public ::testing::TestWithParam<edge_case> {};

TEST_P(input_edge, is_accepted_up_to_its_bound_and_refused_one_past_it)
{
    const edge_case& edge = GetParam();
    // An empty refusal has to be handled first: find("") succeeds on any message, so the check
    // below could not tell one refusal from another.
    if (edge.refusal.empty()) {
        EXPECT_NO_THROW(edge.read());
        return;
    }
    try {
        edge.read();
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        // Looks for the words anywhere in the message, so the place it names and the rest of its
        // wording may change without failing here.
        EXPECT_NE(std::string(error.what()).find(edge.refusal), std::string::npos) << error.what();
    }
}

std::function<void()> panel(std::string text)
{
    // The text is captured by copy, because the function runs long after this parameter is gone.
    return [text] { bench::parse_panel_layout(text, "test.cfg"); };
}

std::function<void()> scenario(std::string text)
{
    return [text] { bench::parse_scenario(text, "s.json"); };
}

// A panel with one window of the given size. Its gauge is placed without a size, so the window's
// own size is what meets the bound. The 64-bit parameters leave room for values past the bounds.
std::string window(int64_t width, int64_t height)
{
    return "[Window00]\nsize=" + std::to_string(width) + "," + std::to_string(height) + "\ngauge00=A!B, 0, 0\n";
}

// The window stays at 100 by 100 whatever the gauge's size and place. The cases at the bounds are
// accepted all the same, so a gauge need not lie within its window.
std::string gauge_placed(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return "[Window00]\nsize=100,100\ngauge00=A!B, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(width) + ", " + std::to_string(height) + "\n";
}

// The two lengths vary separately, as the names on either side of the "!" have a bound each.
std::string module_named(size_t module_bytes, size_t gauge_bytes)
{
    return "[Window00]\nsize=100,100\ngauge00=" + std::string(module_bytes, 'M') + "!" + std::string(gauge_bytes, 'G') +
           ", 0, 0\n";
}

std::string with_tokens(int count)
{
    std::string values;
    for (int token = 1; token <= count; ++token) {
        // Only the first token goes without a comma before it: a count of 2 gives "1": 0, "2": 0.
        values += (token == 1 ? "\"" : ", \"") + std::to_string(token) + "\": 0";
    }
    return R"({"keyframes": [{"time": 0, "values": {)" + values + "}}]}";
}

std::string with_note(size_t bytes)
{
    // The count is of the characters between the quotes. A note is a key that keyframes may have,
    // so at the bound the whole scenario is accepted.
    return R"({"keyframes": [{"time": 0, "values": {"65": 1}, "note": ")" + std::string(bytes, 'n') + "\"}]}";
}

// A key of this length in a keyframe: unknown (a refusal naming the known
// keys) while within the string bound, refused for its length past it.
std::string with_key(size_t bytes)
{
    return R"({"keyframes": [{"time": 0, ")" + std::string(bytes, 'k') + "\": 1}]}";
}

// The depth must be at least 1. A depth of 3 gives {"keyframes": [[]]}: the object and two arrays.
std::string nested(int depth)
{
    // The outer object is one level; the rest are arrays inside "keyframes".
    return "{\"keyframes\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

std::string rate_and_duration(double rate, double duration)
{
    char text[200];
    // 17 significant digits bring a double back exactly. With fewer, the rate just above 1000
    // could be printed as 1000 and be accepted. Two numbers of that length fit easily in the 200
    // characters with the text round them.
    std::snprintf(text, sizeof text, R"({"rate": %.17g, "duration": %.17g, "keyframes": [{"time": 0, "values": {"65": 1}}]})",
                  rate, duration);
    return text;
}

// The bounds as the refusals print them, taken from the limits themselves: moving one of these
// three moves both the cases and the words they expect. The bounds written out as figures below,
// such as 200 for names, need changing by hand.
const std::string side = std::to_string(limits::picture_side);
const std::string pixels = std::to_string(limits::picture_pixels);
const std::string position = std::to_string(limits::position);

// To meet the bound on pixels in all, both sides must stay within the bound on a side, or that
// refusal would come instead. The height is the whole number of rows that fit the pixel bound at
// the given width, so one row more is always past it. The case x_at_the_bound tries two edges at
// once, x at its highest and y at its lowest.
INSTANTIATE_TEST_SUITE_P(
    panel_layouts, input_edge,
    ::testing::Values(
        edge_case{"window_side_at_the_bound", panel(window(limits::picture_side, 1)), ""},
        edge_case{"window_side_past_the_bound", panel(window(limits::picture_side + 1, 1)),
                  "expected a window of at most " + side + " pixels a side"},
        edge_case{"window_pixels_at_the_bound", panel(window(limits::picture_side, limits::picture_pixels / limits::picture_side)),
                  ""},
        edge_case{"window_pixels_past_the_bound",
                  panel(window(limits::picture_side, limits::picture_pixels / limits::picture_side + 1)),
                  "expected a window of at most " + pixels + " pixels in all"},
        edge_case{"gauge_side_at_the_bound", panel(gauge_placed(0, 0, limits::picture_side, 1)), ""},
        edge_case{"gauge_side_past_the_bound", panel(gauge_placed(0, 0, limits::picture_side + 1, 1)),
                  "expected a gauge placed of at most " + side + " pixels a side"},
        edge_case{"gauge_pixels_at_the_bound", panel(gauge_placed(0, 0, 4096, limits::picture_pixels / 4096)), ""},
        edge_case{"gauge_pixels_past_the_bound", panel(gauge_placed(0, 0, 4096, limits::picture_pixels / 4096 + 1)),
                  "expected a gauge placed of at most " + pixels + " pixels in all"},
        edge_case{"x_at_the_bound", panel(gauge_placed(limits::position, -limits::position, 1, 1)), ""},
        edge_case{"x_past_the_bound", panel(gauge_placed(limits::position + 1, 0, 1, 1)),
                  "expected x from -" + position + " to " + position},
        edge_case{"y_past_the_bound", panel(gauge_placed(0, -limits::position - 1, 1, 1)),
                  "expected y from -" + position + " to " + position},
        edge_case{"module_name_at_the_bound", panel(module_named(200, 1)), ""},
        edge_case{"module_name_past_the_bound", panel(module_named(201, 1)), "expected a module name of at most 200 bytes"},
        edge_case{"gauge_name_at_the_bound", panel(module_named(1, 200)), ""},
        edge_case{"gauge_name_past_the_bound", panel(module_named(1, 201)), "expected a gauge name of at most 200 bytes"}),
    [](const auto& test_case) { return test_case.param.name; });

// Frames are counted at both ends: at a rate of 1, a duration of 999999 s has frames at 0 to
// 999999, which is 1000000 of them, and a second more is one too many. The rate past the bound is
// the very next double above 1000. Two cases at their bound still expect a refusal, but a
// different one from the case past it: the nested arrays are not keyframes, and the long key is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    scenarios, input_edge,
    ::testing::Values(
        // Within the bound the nesting is met by a structural refusal instead.
        edge_case{"nesting_at_the_bound", scenario(nested(limits::json_depth)), "/keyframes/0: expected an object"},
        edge_case{"nesting_past_the_bound", scenario(nested(limits::json_depth + 1)),
                  "expected values nested at most 32 deep"},
        edge_case{"string_at_the_bound", scenario(with_note(limits::json_string_bytes)), ""},
        edge_case{"string_past_the_bound", scenario(with_note(limits::json_string_bytes + 1)),
                  "expected a string of at most 4096 bytes"},
        edge_case{"key_at_the_bound", scenario(with_key(limits::json_string_bytes)), "expected only the keys time, values, note here"},
        edge_case{"key_past_the_bound", scenario(with_key(limits::json_string_bytes + 1)),
                  "expected a string of at most 4096 bytes"},
        edge_case{"variables_at_the_bound", scenario(with_tokens(256)), ""},
        edge_case{"variables_past_the_bound", scenario(with_tokens(257)), "expected at most 256 host variables, got 257"},
        edge_case{"rate_at_the_bound", scenario(rate_and_duration(1000, 1)), ""},
        edge_case{"rate_past_the_bound", scenario(rate_and_duration(std::nextafter(1000.0, 2000.0), 1)),
                  "expected a frame rate of at most 1000 frames per second"},
        edge_case{"frames_at_the_bound", scenario(rate_and_duration(1, static_cast<double>(limits::scenario_frames - 1))),
                  ""},
        edge_case{"frames_past_the_bound", scenario(rate_and_duration(1, static_cast<double>(limits::scenario_frames))),
                  "expected at most 1000000 frames at the given rate"}),
    [](const auto& test_case) { return test_case.param.name; });

// The files themselves: the largest panel and scenario read, one byte more refused.
std::filesystem::path file_of(const std::string& name, size_t bytes, char fill)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("gauge-bench-edge-" + name);
    // The stream is closed as the function returns, so the file has its full size when the caller
    // reads it.
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, fill);
    return path;
}

TEST(input_files, are_read_up_to_their_size_and_refused_one_byte_past_it)
{
    // Both pairs must come out as the same type for the braced list to compile, so the two limits
    // need to share one type.
    for (const auto& [name, bound] : {std::pair{"panel.cfg", limits::panel_file_bytes},
                                      std::pair{"scenario.json", limits::scenario_file_bytes}}) {
        // Spaces will do, as the files are only read here and never parsed as a panel or a
        // scenario.
        std::filesystem::path at = file_of(name, bound, ' ');
        std::filesystem::path past = file_of(std::string("past-") + name, bound + 1, ' ');
        // Comparing the size shows that the largest file is read whole and not cut short.
        EXPECT_EQ(bench::read_text_file(at, "test file", bound).size(), bound) << name;
        EXPECT_THROW(bench::read_text_file(past, "test file", bound), bench::bench_error) << name;
        std::filesystem::remove(at);
        std::filesystem::remove(past);
    }
}

}  // namespace
