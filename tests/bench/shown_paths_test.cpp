// Paths as messages show them: under Wine the program sees the Linux file
// system as drive Z:, and the user reads the path as they would write it.

#include "program_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins how a Wine path is rewritten for the reader. wine_paths_as_linux finds the paths inside
// free text, while wine_path_as_linux takes its whole argument as one path. The first is fed from
// a table of messages, some of which must come back unchanged, and from one very long message; the
// second is called directly.
struct shown_case {
    const char* message;
    const char* shown;
};

TEST(shown_paths, wine_paths_in_a_message_read_as_linux_paths)
{
    // The unchanged rows mark where a path begins: the Z: in BIZ: follows a letter, the last Z:
    // has no backslash after it, and a/b\c does not start with its slash.
    const shown_case cases[] = {
        {"Z:\\work\\dist\\gauges\\ZEL2_VSI.gau: not a module", "/work/dist/gauges/ZEL2_VSI.gau: not a module"},
        {"Z:\\home\\me\\my panels\\panel.cfg, line 3: expected a number",
         "/home/me/my panels/panel.cfg, line 3: expected a number"},
        {"Z:\\a b\\c d\\e.gau and Z:\\f\\g.gau differ", "/a b/c d/e.gau and /f/g.gau differ"},
        {"cannot copy file: [Z:\\x y\\a.so] [Z:\\x y\\b.so]", "cannot copy file: [/x y/a.so] [/x y/b.so]"},
        {"\"Z:\\quoted path\\p.cfg\" is missing", "\"/quoted path/p.cfg\" is missing"},
        {"(Z:\\in\\brackets) ok", "(/in/brackets) ok"},
        {"a message with no path \\ at all", "a message with no path \\ at all"},
        {"BIZ:\\not a drive", "BIZ:\\not a drive"},
        {"C:\\windows\\system32 stays", "C:\\windows\\system32 stays"},
        {"ends with a drive Z:", "ends with a drive Z:"},
        {"Z:\\trailing\\folder\\ ", "/trailing/folder/ "},
        {"/home/me/my panels/gauges\\Nope.gau is a damaged module file",
         "/home/me/my panels/gauges/Nope.gau is a damaged module file"},
        {"inHg / hPa, from 28\\31", "inHg / hPa, from 28\\31"},
        {"a/b\\c is no path of its own", "a/b\\c is no path of its own"},
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(bench::wine_paths_as_linux(c.message), c.shown);
    }
}

TEST(shown_paths, a_whole_path_reads_as_linux_whatever_it_holds)
{
    // The blanks, brackets and comma belong to the path here, so the backslashes after them are
    // turned too.
    EXPECT_EQ(bench::wine_path_as_linux("Z:\\home\\me\\Program Files (x86)\\a, b\\panel.cfg"),
              "/home/me/Program Files (x86)/a, b/panel.cfg");
    EXPECT_EQ(bench::wine_path_as_linux("/home/me/my gauges\\ZEL2_VSI.gau"), "/home/me/my gauges/ZEL2_VSI.gau");
    EXPECT_EQ(bench::wine_path_as_linux("C:\\users\\me"), "C:\\users\\me");
    EXPECT_EQ(bench::wine_path_as_linux("relative\\path"), "relative\\path");
}

TEST(shown_paths, a_long_message_of_blanks_is_read_in_one_pass)
{
    // Every blank looks one word ahead, never to the end of the message.
    const std::string message = "Z:\\x" + std::string(2'000'000, ' ') + "end";
    // Scanning on to the end from each of the 2,000,000 blanks would take about 2,000,000,000,000
    // steps.
    EXPECT_EQ(bench::wine_paths_as_linux(message), "/x" + std::string(2'000'000, ' ') + "end");
}

}  // namespace
