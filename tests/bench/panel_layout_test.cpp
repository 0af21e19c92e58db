// The panel.cfg reader: what it takes from good layouts, and the file:line
// message it gives for every kind of malformed line.
#include "bench_error.h"
#include "panel_layout.h"

#include <gtest/gtest.h>

#include <set>

using bench::panel_layout;

namespace {

// Reads the text with the default options under the fixed name test.cfg. That name opens every
// expected message and source below, and the defaults mean that a module given by path is refused
// unless a test calls bench::parse_panel_layout itself.
panel_layout parse(const std::string& text)
{
    return bench::parse_panel_layout(text, "test.cfg");
}

// Walks one well-formed layout from text to fields. The gauges show the three accepted lengths of
// a gauge line: place with width and height, place with width alone, and place alone.
TEST(panel_layout, reads_windows_gauges_and_their_places)
{
    panel_layout layout = parse(
        "[Window Titles]\n"
        "Window00=Main\n"
        "\n"
        "[Window00]\n"
        "size=640,480\n"
        "position=0   // ignored, as every key but size and gaugeNN\n"
        "gauge00=ZEL2_VSI!ZEL2_VSI, 10, 20, 200, 180\n"
        "gauge01=ZEL2_RMI!ZEL2_RMI, -5, 0, 150\n"
        "gauge02=ZEL2_Clock!ZEL2_Clock,1,2\n"
        "[Window01]\n"
        "size_mm=300,200\n"
        "gauge00=ZEL2_Compass!ZEL2_Compass, 0, 0\n");
    // ASSERT rather than EXPECT, because the lines below index into the vector. The count of 2
    // also shows that [Window Titles] is not taken for a window although its name begins with the
    // same word.
    ASSERT_EQ(layout.windows.size(), 2u);
    const auto& main = layout.windows[0];
    EXPECT_EQ(main.section, "Window00");
    EXPECT_EQ(main.width, 640);
    EXPECT_EQ(main.height, 480);
    ASSERT_EQ(main.gauges.size(), 3u);
    EXPECT_EQ(main.gauges[0].module_name, "ZEL2_VSI");
    EXPECT_EQ(main.gauges[0].gauge_name, "ZEL2_VSI");
    EXPECT_EQ(main.gauges[0].x, 10);
    EXPECT_EQ(main.gauges[0].y, 20);
    EXPECT_EQ(main.gauges[0].width, 200);
    EXPECT_EQ(main.gauges[0].height, 180);
    EXPECT_EQ(main.gauges[0].source, "test.cfg:7");
    // A negative place is accepted, so a gauge may start left of its window's edge.
    EXPECT_EQ(main.gauges[1].x, -5);
    EXPECT_EQ(main.gauges[1].width, 150);
    // The optional stays empty instead of holding 0 when a number is left out, so a reader of the
    // layout can tell "not given" from a size. An explicit 0 is refused, as the zero_w case shows.
    EXPECT_FALSE(main.gauges[1].height.has_value()) << "width alone keeps the gauge's proportions";
    EXPECT_FALSE(main.gauges[2].width.has_value()) << "no size: the gauge's own";
    EXPECT_EQ(layout.windows[1].width, 300) << "size_mm stands in for a missing size";
    // Counts over both windows: three gauges of Window00 and one of Window01.
    EXPECT_EQ(layout.all_gauges().size(), 4u);
}

TEST(panel_layout, takes_any_case_carriage_returns_and_semicolon_comments)
{
    // One text carries several liberties at once: upper-case section and key, spaces round the
    // equals sign and commas, and a comment after the last number. The only gauge is number 07, so
    // numbering need not start at 00 or be without gaps.
    panel_layout layout = parse("; a comment\r\n[WINDOW00]\r\nSIZE = 100 , 50\r\nGauge07 = A!B , 1 , 2 ; trailing\r\n");
    ASSERT_EQ(layout.windows.size(), 1u);
    EXPECT_EQ(layout.windows[0].width, 100);
    ASSERT_EQ(layout.windows[0].gauges.size(), 1u);
    EXPECT_EQ(layout.windows[0].gauges[0].module_name, "A");
    EXPECT_EQ(layout.windows[0].gauges[0].gauge_name, "B");
    // The y field is the one followed by "; trailing" and a carriage return. Both have to be cut
    // off before the number is read, or the whole-number check would refuse the line.
    EXPECT_EQ(layout.windows[0].gauges[0].y, 2);
}

// One malformed text and the complete message it must give. To add a case, add a row to one of the
// instantiations; the test body stays the same. GoogleTest uses name as part of the test's own
// name, so it must be unique within its instantiation and hold only letters, digits and
// underscores.
struct bad_layout {
    std::string name;
    // A std::string can hold a NUL byte, which nul_in_a_module_name needs. That case passes the
    // length 22 along with its literal, since a string built from the literal alone would end at
    // the zero byte.
    std::string text;
    // The full text of what(), not a part of it. Long input is quoted by its first 80 bytes
    // followed by its full length, so a module name of 201 letters M is expected as 80 of them and
    // "... (201 bytes)".
    std::string message;
};

// Shared by the instantiations lines, limits and builders, which differ only in their rows.
class malformed_layout : public ::testing::TestWithParam<bad_layout> {};

TEST_P(malformed_layout, is_refused_with_file_line_and_what_was_expected)
{
    // Only bench_error is caught. An exception of another type leaves the body and GoogleTest
    // reports it as a failure, so a case cannot pass by failing in some other way.
    try {
        parse(GetParam().text);
        // Reached only if the parser returned normally. FAIL() leaves the function at once and is
        // recorded as a failure; it throws nothing that the handler below would see.
        FAIL() << "accepted";
    } catch (const bench::bench_error& error) {
        // Compares the whole message, so rewording an error in the parser means changing the rows
        // here as well.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// The reminder of the line's shape that the parser puts into its messages about a missing bang,
// missing places or too many fields. Messages about a single bad number leave it out and name the
// field instead.
const std::string form = "(gaugeNN=module!gauge, x, y[, w[, h]])";
const std::string head = "[Window00]\nsize=100,100\n";

INSTANTIATE_TEST_SUITE_P(
    lines, malformed_layout,
    ::testing::Values(
        bad_layout{"no_bang", head + "gauge00=ZEL2_VSI, 1, 2\n",
                   "test.cfg:3: expected module!gauge before the first comma " + form + ", got 'ZEL2_VSI'"},
        bad_layout{"empty_module", head + "gauge00=!ZEL2_VSI, 1, 2\n",
                   "test.cfg:3: expected module!gauge before the first comma " + form + ", got '!ZEL2_VSI'"},
        bad_layout{"empty_gauge", head + "gauge00=ZEL2_VSI!, 1, 2\n",
                   "test.cfg:3: expected module!gauge before the first comma " + form + ", got 'ZEL2_VSI!'"},
        bad_layout{"no_y", head + "gauge00=A!B, 1\n", "test.cfg:3: expected x and y after the gauge name " + form},
        bad_layout{"six_fields", head + "gauge00=A!B, 1, 2, 3, 4, 5\n",
                   "test.cfg:3: expected at most x, y, w and h after the gauge name " + form + ", got 5 numbers"},
        bad_layout{"word_for_x", head + "gauge00=A!B, left, 2\n", "test.cfg:3: expected a whole number for x, got 'left'"},
        bad_layout{"empty_y", head + "gauge00=A!B, 1, , 3\n", "test.cfg:3: expected a whole number for y, got ''"},
        bad_layout{"fraction_w", head + "gauge00=A!B, 1, 2, 3.5\n",
                   "test.cfg:3: expected a whole number for w (width), got '3.5'"},
        bad_layout{"zero_w", head + "gauge00=A!B, 1, 2, 0\n", "test.cfg:3: expected a positive w (width), got 0"},
        bad_layout{"negative_h", head + "gauge00=A!B, 1, 2, 3, -4\n",
                   "test.cfg:3: expected a positive h (height), got -4"},
        bad_layout{"one_size", "[Window00]\nsize=100\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected size=width,height in pixels (two positive whole numbers), got '100'"},
        bad_layout{"zero_size", "[Window00]\nsize=0,10\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected size=width,height in pixels (two positive whole numbers), got '0,10'"},
        bad_layout{"open_section", "[Window00\nsize=1,1\n",
                   "test.cfg:1: expected a section header such as [Window00], got '[Window00'"},
        bad_layout{"key_before_section", "size=1,1\n[Window00]\n",
                   "test.cfg:1: expected a [section] header before 'size=1,1'"},
        bad_layout{"no_equals", head + "gauge00 A!B, 1, 2\n", "test.cfg:3: expected key=value, got 'gauge00 A!B, 1, 2'"},
        bad_layout{"no_window_size", "\n[Window00]\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected a size=width,height line in [Window00]"},
        bad_layout{"same_number_twice", head + "gauge00=A!B, 1, 2\ngauge00=C!D, 3, 4\n",
                   "test.cfg:4: expected each gauge number once in [Window00], but gauge00 is already given at line 3"},
        bad_layout{"no_gauges", "[Window Titles]\nWindow00=Main\n",
                   "test.cfg: expected a [WindowNN] section with at least one gaugeNN= line"}),
    [](const auto& test_case) { return test_case.param.name; });

// Sizes and places a window or gauge may have, and the module names a panel
// may give: each beyond its bound refused at its line.
INSTANTIATE_TEST_SUITE_P(
    limits, malformed_layout,
    ::testing::Values(
        bad_layout{"window_wider_than_a_side", "[Window00]\nsize=16385,10\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected a window of at most 16384 pixels a side, got 16385 x 10"},
        bad_layout{"window_whose_area_wraps_32_bits", "[Window00]\nsize=65536,65537\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected a window of at most 16384 pixels a side, got 65536 x 65537"},
        bad_layout{"window_too_many_pixels", "[Window00]\nsize=16384,16384\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected a window of at most 16777216 pixels in all, got 16384 x 16384 = 268435456"},
        bad_layout{"size_beyond_64_bits", "[Window00]\nsize=99999999999999999999,1\ngauge00=A!B, 1, 2\n",
                   "test.cfg:2: expected size=width,height in pixels (two positive whole numbers), got "
                   "'99999999999999999999,1'"},
        bad_layout{"gauge_far_right", head + "gauge00=A!B, 2147483000, 0\n",
                   "test.cfg:3: expected x from -65536 to 65536 pixels, got 2147483000"},
        bad_layout{"gauge_far_up", head + "gauge00=A!B, 0, -65537\n",
                   "test.cfg:3: expected y from -65536 to 65536 pixels, got -65537"},
        bad_layout{"gauge_too_wide", head + "gauge00=A!B, 0, 0, 65536, 65537\n",
                   "test.cfg:3: expected a gauge placed of at most 16384 pixels a side, got 65536 x 65537"},
        bad_layout{"gauge_too_many_pixels", head + "gauge00=A!B, 0, 0, 8000, 8000\n",
                   "test.cfg:3: expected a gauge placed of at most 16777216 pixels in all, got 8000 x 8000 = 64000000"},
        bad_layout{"module_up_the_tree", head + "gauge00=../../../../elsewhere/x!ZEL2_VSI, 0, 0\n",
                   "test.cfg:3: expected a module name (a file of the gauges folder, without folders or drive), got "
                   "'../../../../elsewhere/x'; --allow-module-paths lets a panel name module files by path"},
        bad_layout{"module_absolute", head + "gauge00=/tmp/x!G, 0, 0\n",
                   "test.cfg:3: expected a module name (a file of the gauges folder, without folders or drive), got "
                   "'/tmp/x'; --allow-module-paths lets a panel name module files by path"},
        bad_layout{"module_backslashes", head + "gauge00=..\\..\\x!G, 0, 0\n",
                   "test.cfg:3: expected a module name (a file of the gauges folder, without folders or drive), got "
                   "'..\\..\\x'; --allow-module-paths lets a panel name module files by path"},
        bad_layout{"module_on_a_drive", head + "gauge00=C:x!G, 0, 0\n",
                   "test.cfg:3: expected a module name (a file of the gauges folder, without folders or drive), got "
                   "'C:x'; --allow-module-paths lets a panel name module files by path"},
        bad_layout{"module_dot_dot", head + "gauge00=..!G, 0, 0\n",
                   "test.cfg:3: expected a module name (a file of the gauges folder, without folders or drive), got "
                   "'..'; --allow-module-paths lets a panel name module files by path"},
        bad_layout{"nul_in_a_module_name", head + std::string("gauge00=ZEL\0X!G, 0, 0\n", 22),
                   "test.cfg:3: expected text without control characters, got 'gauge00=ZEL\\x00X!G, 0, 0'"},
        bad_layout{"module_name_longer_than_a_file_name", head + "gauge00=" + std::string(201, 'M') + "!G, 0, 0\n",
                   "test.cfg:3: expected a module name of at most 200 bytes, got '" + std::string(80, 'M') +
                       "... (201 bytes)'"},
        bad_layout{"gauge_name_too_long", head + "gauge00=M!" + std::string(300, 'G') + ", 0, 0\n",
                   "test.cfg:3: expected a gauge name of at most 200 bytes, got '" + std::string(80, 'G') +
                       "... (300 bytes)'"},
        bad_layout{"long_line_quoted_short", head + "gauge00=" + std::string(5000, 'M') + ", 0, 0\n",
                   "test.cfg:3: expected module!gauge before the first comma " + form + ", got '" +
                       std::string(80, 'M') + "... (5000 bytes)'"}),
    [](const auto& test_case) { return test_case.param.name; });

// The accepting side of the refusals in the limits cases: there a side of 16385 and a y of -65537
// fail, here 16384 and -65536 pass.
TEST(panel_layout, bounds_are_inclusive)
{
    // Both areas sit exactly on the pixel limit as well: 16384 x 1024 and 4096 x 4096 are each
    // 16777216. The two coordinates take one end of the range each, x the lowest and y the
    // highest.
    panel_layout layout = parse("[Window00]\nsize=16384,1024\ngauge00=A!B, -65536, 65536, 4096, 4096\n");
    EXPECT_EQ(layout.windows[0].width, 16384);
    EXPECT_EQ(layout.windows[0].gauges[0].x, -65536);
    EXPECT_EQ(layout.windows[0].gauges[0].y, 65536);
}

TEST(panel_layout, module_paths_only_when_allowed)
{
    // The same text is parsed twice, first with the defaults and then with paths allowed, so the
    // option is the only difference between refusal and acceptance.
    const std::string text = "[Window00]\nsize=10,10\ngauge00=../other/x!G, 0, 0\n";
    EXPECT_THROW(parse(text), bench::bench_error);
    panel_layout layout = bench::parse_panel_layout(text, "test.cfg", {.allow_module_paths = true});
    // An allowed path is kept as written, with its leading dots, and not reduced to a file name.
    EXPECT_EQ(layout.windows[0].gauges[0].module_name, "../other/x");
    // Allowing paths lifts only the rule against folders and drives. In the literal, the
    // hexadecimal escape ends at the exclamation mark, which is no hexadecimal digit, so the
    // module name is the letter a and one control byte.
    EXPECT_THROW(bench::parse_panel_layout("[Window00]\nsize=10,10\ngauge00=a\x01!G, 0, 0\n", "test.cfg",
                                           {.allow_module_paths = true}),
                 bench::bench_error)
        << "control characters stay refused";
}

// The mark is the three bytes EF BB BF. If they were left in place, the first line would not begin
// with a bracket, and the header would not be recognised.
TEST(panel_layout, takes_a_byte_order_mark_before_the_first_section)
{
    panel_layout layout = parse("\xEF\xBB\xBF[Window00]\nsize=10,10\ngauge00=A!B, 0, 0\n");
    ASSERT_EQ(layout.windows.size(), 1u);
    EXPECT_EQ(layout.windows[0].section, "Window00");
}

// Checks the built-in layout by its content: which gauges it has, that module and gauge names
// agree, and that the gauges lie within the window.
TEST(panel_layout, default_panel_holds_the_fourteen_gauges_once_each)
{
    panel_layout layout = bench::default_panel_layout();
    std::set<std::string> names;
    for (const auto* gauge : layout.all_gauges()) {
        EXPECT_EQ(gauge->module_name, gauge->gauge_name);
        names.insert(gauge->gauge_name);
        // Every gauge is measured against the first window, so this test fits a default panel that
        // keeps its gauges in one window. A second window would need its gauges compared with its
        // own size.
        const auto& window = layout.windows[0];
        EXPECT_GE(gauge->x, 0);
        // Here the optional width and height are read directly, which makes an explicit size on
        // each gauge line part of what the default panel must provide.
        EXPECT_LE(gauge->x + *gauge->width, window.width) << gauge->gauge_name << " lies inside the window";
        EXPECT_LE(gauge->y + *gauge->height, window.height) << gauge->gauge_name << " lies inside the window";
    }
    // Compared as a set, so the order of the gauges on the panel does not matter. One name,
    // ZEL3_Fuel_L_R, has a different prefix from the rest.
    EXPECT_EQ(names, (std::set<std::string>{"ZEL2_VSI", "ZEL2_Altimeter", "ZEL2_AOA", "ZEL2_G_Meter", "ZEL2_RMI",
                                            "ZEL2_Compass", "ZEL2_Clock", "ZEL2_Thrust_L", "ZEL2_Thrust_R", "ZEL2_EGT_L",
                                            "ZEL2_EGT_R", "ZEL3_Fuel_L_R", "ZEL2_Landing_Gear", "ZEL2_Collective"}));
    // Needed beside the set comparison, because a set merges equal names: a panel with one gauge
    // placed twice would give the same set but a count of 15.
    EXPECT_EQ(layout.all_gauges().size(), 14u);
}

}  // namespace

namespace {

// As panel builders write them: a byte-order mark, Windows line ends, both
// kinds of comment, keys in any case, a Windows-1252 title, sections and keys
// the bench does not use, a background, size_mm of one number, a virtual
// cockpit on a texture.
const std::string builder_panel =
    "\xEF\xBB\xBF// My twin\r\n"
    "[Window Titles]\r\n"
    "Window00=Main panel \xB0\r\n"
    "WINDOW01=Overhead\r\n"
    "\r\n"
    "[VIEWS]\r\n"
    "VIEW_FORWARD_WINDOWS=MAIN_PANEL\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=panel_background.bmp\r\n"
    "FILE_1024=panel_background_1024.bmp ; the larger screen's\r\n"
    "size_mm=1024\r\n"
    "window_size_ratio=1.000\r\n"
    "position=7\r\n"
    "visible=1\r\n"
    "ident=MAIN_PANEL\r\n"
    "window_pos=0,0\r\n"
    "Gauge00=Other_Maker!Airspeed,  10, 20 , 200,200 // theirs\r\n"
    "\r\n"
    "[Window01]\r\n"
    "SIZE_MM=400,300\r\n"
    "gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170\r\n"
    "\r\n"
    "[Vcockpit01]\r\n"
    "Background_color=10,10,40\r\n"
    "size_mm=512,512\r\n"
    "pixel_size=256,128\r\n"
    "texture=$VC01\r\n"
    "gauge00=ZEL2_RMI!ZEL2_RMI, 256, 0, 256, 256\r\n";

TEST(panel_layout, reads_a_panel_as_panel_builders_write_it)
{
    panel_layout layout = parse(builder_panel);
    // Window00, Window01 and Vcockpit01. A cockpit section becomes an entry in the same list as
    // the windows, in file order, while [VIEWS] adds none.
    ASSERT_EQ(layout.windows.size(), 3u);
    const auto& main = layout.windows[0];
    // The single byte B0 of the file becomes the two bytes C2 B0, the UTF-8 form of the degree
    // sign.
    EXPECT_EQ(main.title, "Main panel \xC2\xB0") << "a Windows-1252 title is shown in UTF-8";
    // The section has both file= and FILE_1024=, and the latter wins. The text after the semicolon
    // on that line is not part of the name.
    EXPECT_EQ(main.background, "panel_background_1024.bmp") << "the largest screen's bitmap";
    EXPECT_EQ(main.width, 1024);
    // Zero means "not known yet" here. The parser does not open the bitmap to fill it in, so code
    // that uses the layout has to settle the height from the background.
    EXPECT_EQ(main.height, 0) << "one number: the height follows the background";
    EXPECT_EQ(main.ident, "MAIN_PANEL");
    EXPECT_EQ(main.position, "7");
    EXPECT_EQ(main.visible, "1");
    EXPECT_EQ(main.window_size_ratio, "1.000");
    ASSERT_EQ(main.gauges.size(), 1u);
    // Keys match in any case, yet the gauge keeps its key as the file spells it, with the capital
    // G.
    EXPECT_EQ(main.gauges[0].key, "Gauge00");
    EXPECT_EQ(main.gauges[0].y, 20);
    EXPECT_EQ(layout.windows[1].title, "Overhead");
    EXPECT_EQ(layout.windows[1].width, 400);
    EXPECT_EQ(layout.windows[1].height, 300);
    const auto& cockpit = layout.windows[2];
    EXPECT_TRUE(cockpit.virtual_cockpit);
    EXPECT_EQ(cockpit.texture, "$VC01");
    // A cockpit has two sizes, which must not be mixed up: width and height are pixels of the
    // texture, units_width and units_height the scale in which gauges are placed. With 256 x 128
    // pixels for 512 x 512 units, a unit is half a pixel across and a quarter of a pixel down.
    EXPECT_EQ(cockpit.width, 256) << "drawn at the texture's pixel_size";
    EXPECT_EQ(cockpit.height, 128);
    EXPECT_EQ(cockpit.units_width, 512) << "placed in size_mm units";
    EXPECT_EQ(cockpit.units_height, 512);
    // The three decimal numbers are packed one byte each, the last in the lowest byte: 10, 10, 40
    // is 0A, 0A, 28 in hexadecimal.
    EXPECT_EQ(cockpit.background_colour, 0x0A0A28u);
    EXPECT_EQ(layout.notes, (std::vector<std::string>{"test.cfg:6: [VIEWS] is not used by the bench",
                                                      "test.cfg:17: [Window00] window_pos= is not used by the bench"}))
        << "what the bench does not use, once each with its line";
}

TEST(panel_layout, a_window_without_a_size_takes_its_background_s)
{
    // A background without size= or size_mm= is enough: width 0 marks the size as open, and the
    // no_window_size error is kept for sections that have neither.
    panel_layout layout = parse("[Window00]\nfile=back.bmp\ngauge00=A!B, 0, 0\n");
    EXPECT_EQ(layout.windows[0].width, 0);
    EXPECT_EQ(layout.windows[0].background, "back.bmp");
    // With one number and no bitmap there is nothing to take the height from, so the width is used
    // for both and a note tells the user about it.
    panel_layout square = parse("[Window00]\nsize_mm=300\ngauge00=A!B, 0, 0\n");
    EXPECT_EQ(square.windows[0].height, 300) << "one number and no background: square";
    ASSERT_EQ(square.notes.size(), 1u);
    EXPECT_NE(square.notes[0].find("drawn square"), std::string::npos);
}

const std::string cockpit_head = "[Vcockpit01]\nsize_mm=10,10\n";

// The two size keys differ in what they take: size_mm= accepts one or two numbers, pixel_size=
// needs exactly two. A background has to lie beside the panel file, so a climb to a parent folder,
// a drive letter and an absolute path are each refused.
INSTANTIATE_TEST_SUITE_P(
    builders, malformed_layout,
    ::testing::Values(
        bad_layout{"cockpit_without_pixel_size", cockpit_head + "gauge00=A!B, 0, 0\n",
                   "test.cfg:1: expected a pixel_size=width,height line (the texture's) in [Vcockpit01]"},
        bad_layout{"texture_too_large", cockpit_head + "pixel_size=16385,16\ngauge00=A!B, 0, 0\n",
                   "test.cfg:3: expected a texture of at most 16384 pixels a side, got 16385 x 16"},
        bad_layout{"pixel_size_one_number", cockpit_head + "pixel_size=256\ngauge00=A!B, 0, 0\n",
                   "test.cfg:3: expected pixel_size=width,height of the texture (two positive whole numbers), got '256'"},
        bad_layout{"size_mm_zero", "[Window00]\nsize_mm=0\ngauge00=A!B, 0, 0\n",
                   "test.cfg:2: expected size_mm=width[,height] in the window's units (one or two positive whole "
                   "numbers), got '0'"},
        bad_layout{"size_mm_three_numbers", "[Window00]\nsize_mm=1,2,3\ngauge00=A!B, 0, 0\n",
                   "test.cfg:2: expected size_mm=width[,height] in the window's units (one or two positive whole "
                   "numbers), got '1,2,3'"},
        bad_layout{"background_up_the_tree", "[Window00]\nsize=10,10\nfile=..\\..\\x.bmp\ngauge00=A!B, 0, 0\n",
                   "test.cfg:3: expected file= to name a bitmap beside the panel file, got '..\\..\\x.bmp'"},
        bad_layout{"background_on_a_drive", "[Window00]\nsize=10,10\nfile=C:\\x.bmp\ngauge00=A!B, 0, 0\n",
                   "test.cfg:3: expected file= to name a bitmap beside the panel file, got 'C:\\x.bmp'"},
        bad_layout{"background_absolute", "[Window00]\nsize=10,10\nfile=/etc/x.bmp\ngauge00=A!B, 0, 0\n",
                   "test.cfg:3: expected file= to name a bitmap beside the panel file, got '/etc/x.bmp'"}),
    [](const auto& test_case) { return test_case.param.name; });

// Pairs with texture_too_large, where a width of 16385 is refused with the same height of 16.
TEST(panel_layout, the_limit_of_a_texture_is_inclusive)
{
    panel_layout layout = parse(cockpit_head + "pixel_size=16384,16\ngauge00=A!B, 0, 0\n");
    EXPECT_EQ(layout.windows[0].width, 16384);
}

}  // namespace
