// The panel.cfg writer: an edit rewrites the digits of the numbers it
// changes and the lines it adds or removes, and not one other byte; the
// file kept unedited is the file read. Saving refuses a file changed
// meanwhile or read-only, and keeps the previous file as .bak.
#include "bench_error.h"
#include "unique_names.h"
#include "panel_cfg_text.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using bench::cfg_place;
using bench::panel_cfg_text;

namespace {

// As panel builders write them: a byte-order mark, Windows line ends,
// comments of both kinds, keys in any case, spacing of every kind, a
// Windows-1252 byte (0xB0, a degree sign), sections the bench does not read.
const std::string builder_file =
    "\xEF\xBB\xBF// Panel of my twin\r\n"
    "[Window Titles]\r\n"
    "Window00=Main panel \xB0\r\n"
    "Window01=Overhead\r\n"
    "\r\n"
    "[VIEWS]\r\n"
    "VIEW_FORWARD_WINDOWS=MAIN_PANEL\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=panel_background.bmp\r\n"
    "size_mm=1024\r\n"
    "Gauge00=Other_Maker!Airspeed,  10, 020 , 200,200 ; their airspeed\r\n"
    "gauge01 = ZEL2_VSI!ZEL2_VSI,300,20,200\r\n"
    "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 40\r\n"
    "\r\n"
    "[Window01]\r\n"
    "size_mm=400,300\r\n"
    "position=2\r\n"
    "\r\n"
    "[Vcockpit01]\r\n"
    "Background_color=0,0,0\r\n"
    "size_mm=512,512\r\n"
    "pixel_size=512,512\r\n"
    "texture=$VC01\r\n"
    "gauge00=Other_Maker!Radio, 0, 0, 256, 128\r\n"
    "gauge01=ZEL2_Compass!ZEL2_Compass, 256, 0, 256, 256";  // no line end at the end

// One row of the edit table. The edit runs on builder_file, and the expected file is builder_file
// with the first occurrence of before swapped for after, so before has to be long enough that its
// first occurrence is the place meant.
struct edit_case {
    const char* name;
    std::function<void(panel_cfg_text&)> edit;
    std::string before;  // a piece of the file: replaced by `after`, the rest the same
    std::string after;
};

// Holds no state of its own: each row builds its own panel_cfg_text, so no edit can affect another
// row.
class panel_cfg_edits : public testing::TestWithParam<edit_case> {};

// The whole file is compared, not just the edited line, so a stray change to a line end, the
// byte-order mark or the spacing elsewhere fails too.
TEST_P(panel_cfg_edits, change_only_what_they_edit)
{
    const edit_case& c = GetParam();
    panel_cfg_text text(builder_file);
    c.edit(text);
    std::string expected = builder_file;
    size_t at = expected.find(c.before);
    // Stops a mistyped before here; otherwise npos would go to replace, which throws and hides
    // which row was wrong.
    ASSERT_NE(at, std::string::npos) << c.name;
    expected.replace(at, c.before.size(), c.after);
    EXPECT_EQ(text.text(), expected) << c.name;
    EXPECT_TRUE(text.edited());
}

// Sections and keys are given in varying case on purpose, since lookup ignores case. Numbers are
// compared by value: asking for y 20 where the line says 020 leaves the three digits alone, while
// width 200 to 250 is rewritten.
const edit_case edit_cases[] = {
        edit_case{"x alone", [](panel_cfg_text& cfg) { cfg.set_place("Window00", "gauge00", {11, 20, 200, 200}); },
                  "Gauge00=Other_Maker!Airspeed,  10, 020 ,", "Gauge00=Other_Maker!Airspeed,  11, 020 ,"},
        edit_case{"a number kept when equal, even written 020",
                  [](panel_cfg_text& cfg) { cfg.set_place("window00", "GAUGE00", {10, 20, 250, 200}); },
                  "020 , 200,200 ;", "020 , 250,200 ;"},
        edit_case{"every number",
                  [](panel_cfg_text& cfg) { cfg.set_place("Window00", "gauge00", {-5, 7, 1000, 9}); },
                  "Gauge00=Other_Maker!Airspeed,  10, 020 , 200,200 ;",
                  "Gauge00=Other_Maker!Airspeed,  -5, 7 , 1000,9 ;"},
        edit_case{"a height added to a line with a width", [](panel_cfg_text& cfg) {
                      // The line holds x, y and a width, so 300, 20 and 200 stay as they are and
                      // only 150 is appended. It follows a bare comma because this line puts no
                      // space after its commas.
                      cfg.set_place("Window00", "gauge01", {300, 20, 200, 150});
                  },
                  "gauge01 = ZEL2_VSI!ZEL2_VSI,300,20,200\r\n", "gauge01 = ZEL2_VSI!ZEL2_VSI,300,20,200,150\r\n"},
        edit_case{"width and height added with the line's own separator",
                  [](panel_cfg_text& cfg) { cfg.set_place("Window00", "gauge07", {500, 41, 64, 64}); },
                  "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 40\r\n", "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 41, 64, 64\r\n"},
        edit_case{"a place without a size keeps the line's size",
                  [](panel_cfg_text& cfg) { cfg.set_place("Window00", "gauge01", {301, 20, std::nullopt, std::nullopt}); },
                  "ZEL2_VSI,300,20,200\r\n", "ZEL2_VSI,301,20,200\r\n"},
        edit_case{"the last line, without a line end",
                  [](panel_cfg_text& cfg) { cfg.set_place("VCockpit01", "gauge01", {256, 1, 256, 256}); },
                  "ZEL2_Compass, 256, 0, 256, 256", "ZEL2_Compass, 256, 1, 256, 256"},
        edit_case{"a gauge added after the window's last gauge line, numbered on from its highest",
                  [](panel_cfg_text& cfg) {
                      // The highest number in use is 07, so the new key is gauge08 even though 02
                      // to 06 are free. The check runs inside the edit, as the returned key is
                      // visible only there.
                      EXPECT_EQ(cfg.add_gauge("Window00", "ZEL2_RMI!ZEL2_RMI", {1, 2, 3, 4}), "gauge08");
                  },
                  "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 40\r\n",
                  "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 40\r\ngauge08=ZEL2_RMI!ZEL2_RMI, 1, 2, 3, 4\r\n"},
        edit_case{"a gauge added to a window without gauges, after its last line",
                  [](panel_cfg_text& cfg) {
                      // With no gauge line to count from, numbering starts at 00. With no size
                      // given, only x and y are written. The new line goes before the blank line
                      // that separates the section from the next.
                      EXPECT_EQ(cfg.add_gauge("Window01", "ZEL2_RMI!ZEL2_RMI", {5, 6, std::nullopt, std::nullopt}),
                                "gauge00");
                  },
                  "position=2\r\n\r\n", "position=2\r\ngauge00=ZEL2_RMI!ZEL2_RMI, 5, 6\r\n\r\n"},
        edit_case{"a gauge added after the file's last line, which gets the file's line end",
                  [](panel_cfg_text& cfg) { cfg.add_gauge("VCOCKPIT01", "A!B", {0, 0, 10, 10}); },
                  "ZEL2_Compass, 256, 0, 256, 256", "ZEL2_Compass, 256, 0, 256, 256\r\ngauge02=A!B, 0, 0, 10, 10"},
        edit_case{"a gauge removed: its line and its line end",
                  [](panel_cfg_text& cfg) { cfg.remove_gauge("Window00", "gauge01"); },
                  "gauge01 = ZEL2_VSI!ZEL2_VSI,300,20,200\r\n", ""},
        edit_case{"a gauge moved to another window: removed here, added there",
                  [](panel_cfg_text& cfg) {
                      // A move is two independent edits. The key is not carried over: gauge07
                      // leaves Window00 and becomes gauge00 in Window01, which had no gauges. The
                      // blank line after the removed gauge stays where it was.
                      cfg.remove_gauge("Window00", "gauge07");
                      cfg.add_gauge("Window01", "ZEL2_Clock!ZEL2_Clock", {5, 5});
                  },
                  "gauge07=ZEL2_Clock!ZEL2_Clock, 500, 40\r\n\r\n[Window01]\r\nsize_mm=400,300\r\nposition=2\r\n",
                  "\r\n[Window01]\r\nsize_mm=400,300\r\nposition=2\r\ngauge00=ZEL2_Clock!ZEL2_Clock, 5, 5\r\n"}};

// GoogleTest accepts only letters, digits and underscores in these names, so the index is used and
// the readable name appears in the failure messages instead.
std::string case_name(const testing::TestParamInfo<edit_case>& param)
{
    return "case_" + std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(table, panel_cfg_edits, testing::ValuesIn(edit_cases), case_name);

TEST(panel_cfg_text, kept_unedited_is_the_file_byte_for_byte)
{
    // Besides the full panel: an empty file, files of line ends only, a lone carriage return
    // inside and at the end of the text, and a byte-order mark with nothing after it.
    for (const std::string& file : {builder_file, std::string(), std::string("\n"), std::string("[Window00]\n\n\n"),
                                    std::string("a\rb\n\r\n"), std::string("\xEF\xBB\xBF"), std::string("x\r")}) {
        panel_cfg_text text(file);
        EXPECT_EQ(text.text(), file);
        EXPECT_FALSE(text.edited());
    }
    panel_cfg_text text(builder_file);
    // Writes back the place just read. Each number equals the one on the line, so even 020 keeps
    // its leading zero and the text does not count as edited.
    text.set_place("Window00", "gauge00", text.place("Window00", "gauge00"));
    EXPECT_EQ(text.text(), builder_file) << "a place set to what it was changes nothing";
    EXPECT_FALSE(text.edited());
}

TEST(panel_cfg_text, reads_the_places_and_keys_as_written)
{
    panel_cfg_text text(builder_file);
    cfg_place place = text.place("window00", "gauge00");
    EXPECT_EQ(place.x, 10);
    // Written as 020 in the file: a leading zero does not make the number octal, which would give
    // 16.
    EXPECT_EQ(place.y, 20);
    EXPECT_EQ(place.width, 200);
    EXPECT_EQ(place.height, 200);
    // A line that stops after x and y reports no width, rather than zero, so a caller can tell a
    // missing size from a written one.
    EXPECT_FALSE(text.place("Window00", "gauge07").width.has_value());
    // Keys come back in file order and in the file's own spelling, hence the capital in Gauge00,
    // although lookups accept any case.
    EXPECT_EQ(text.gauge_keys("Window00"), (std::vector<std::string>{"Gauge00", "gauge01", "gauge07"}));
    EXPECT_TRUE(text.gauge_keys("Window01").empty());
    // Lines are counted from 1 over the whole file, not within the section.
    EXPECT_EQ(text.gauge_line("Vcockpit01", "gauge01"), 26u);
}

TEST(panel_cfg_text, keys_numbered_past_ten_keep_their_width)
{
    // The highest number is 10, written with three digits, so the next key is gauge011 and not
    // gauge11. The new line also takes over the bare commas and the plain newline of the lines
    // around it.
    panel_cfg_text text("[Window00]\nsize_mm=10\ngauge9=A!B,0,0\ngauge010=A!B,0,0\n");
    EXPECT_EQ(text.add_gauge("Window00", "C!D", {1, 1}), "gauge011");
    EXPECT_EQ(text.text(), "[Window00]\nsize_mm=10\ngauge9=A!B,0,0\ngauge010=A!B,0,0\ngauge011=C!D,1,1\n");
}

TEST(panel_cfg_text, refuses_what_it_cannot_write_naming_what_there_is)
{
    panel_cfg_text text(builder_file, "my.cfg");
    // Runs an edit and returns the text of its bench_error, or "no error" if it went through. An
    // exception of another type is not caught and fails the test.
    auto message = [&](const std::function<void()>& edit) {
        try {
            edit();
        } catch (const bench::bench_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { text.set_place("Window00", "gauge05", {0, 0}); }),
              "my.cfg: no line gauge05= in [Window00] (it has Gauge00, gauge01, gauge07)");
    EXPECT_EQ(message([&] { text.set_place("Window09", "gauge00", {0, 0}); }), "my.cfg: no section [Window09]");
    // The size_mm line does exist in Window00, but it is not a gauge line, so remove_gauge treats
    // it as absent and cannot delete other settings.
    EXPECT_EQ(message([&] { text.remove_gauge("Window00", "size_mm"); }),
              "my.cfg: no line size_mm= in [Window00] (it has Gauge00, gauge01, gauge07)");
    // A line break in the name would put a section header of the caller's making into the file.
    // Only the first 32 characters are compared, which leaves the rest of the wording free to
    // change.
    EXPECT_EQ(message([&] { text.add_gauge("Window00", "A!B\r\n[Window05]", {0, 0}); }).substr(0, 32),
              "my.cfg: expected module!gauge (n");
    // Commas and a comment mark in the name would be read back as coordinates and a comment
    // instead of as part of the name.
    EXPECT_NE(message([&] { text.add_gauge("Window00", "A!B, 1, 2 // x", {0, 0}); }), "no error");
    EXPECT_NE(message([&] { text.add_gauge("Window00", "noexclamation", {0, 0}); }), "no error");
    EXPECT_NE(message([&] { text.add_gauge("Window00", "!B", {0, 0}); }), "no error");
    // The numbers on a line are told apart by position alone, so a height without a width is
    // refused, even here where the line already has both.
    EXPECT_NE(message([&] { text.set_place("Window00", "gauge00", {0, 0, std::nullopt, 5}); }), "no error");
    // All the refused edits above ran on this one object, so a partial change left by one of them
    // would show here.
    EXPECT_EQ(text.text(), builder_file) << "nothing refused changed the text";
    // Without a name given, messages call the file panel.cfg. The 2 after it is the line number,
    // and the offending line is quoted as written.
    EXPECT_EQ(message([] { panel_cfg_text("[Window00]\ngauge00=A!B, x, 0\n").place("Window00", "gauge00"); }),
              "panel.cfg: 2: expected gaugeNN=module!gauge, x, y[, w[, h]], got 'gauge00=A!B, x, 0'");
    // The limit is 1 << 20, or 1048576 bytes; the constructor itself refuses a text of 1048577.
    EXPECT_NE(message([] { panel_cfg_text(std::string((1 << 20) + 1, 'a')); }), "no error") << "one past the limit";
    EXPECT_NO_THROW(panel_cfg_text(std::string(1 << 20, 'a'))) << "at the limit";
}

// Gives each test its own folder holding a panel.cfg equal to builder_file, so that a test can
// count the files left there.
class panel_cfg_saving : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("panel_cfg_saving" + bench::unique_suffix());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "panel.cfg").string();
        write(path_, builder_file);
    }
    void TearDown() override
    {
        // Errors are swallowed because a test may have deleted the file already. Write permission
        // is put back first: Windows will not delete a read-only file, and a test that stopped
        // halfway may have left it so.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    static void write(const std::string& path, const std::string& text)
    {
        // Binary mode keeps the carriage returns as they are; text mode on Windows would turn each
        // \r\n into \r\r\n. The temporary stream closes at the end of the statement, so the file
        // is complete on return.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string& path)
    {
        return bench::read_text_file(path, "file", 1 << 22);
    }

    std::filesystem::path folder_;
    std::string path_;
};

TEST_F(panel_cfg_saving, writes_the_new_text_and_keeps_the_old_as_bak)
{
    panel_cfg_text text(read(path_));
    text.set_place("Window00", "gauge01", {0, 0, 10});
    // The second argument is the text as it was when opened, which the save compares with the file
    // on disk; the third is the text to write.
    bench::save_panel_cfg(path_, builder_file, text.text());
    EXPECT_EQ(read(path_), text.text());
    EXPECT_EQ(read(path_ + ".bak"), builder_file);
    // Exactly two files may remain, panel.cfg and panel.cfg.bak.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "no temporary file left behind";
}

TEST_F(panel_cfg_saving, saving_nothing_changed_writes_nothing)
{
    // Old and new text are the same, so the save ends without making a backup; a .bak here would
    // overwrite a useful earlier one with an identical copy.
    bench::save_panel_cfg(path_, builder_file, builder_file);
    EXPECT_EQ(read(path_), builder_file);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".bak"));
}

TEST_F(panel_cfg_saving, refuses_a_file_changed_on_disk_since_it_was_opened)
{
    // The disk now differs from builder_file, which is still passed below as the text that was
    // opened. The refusal must leave the other editor's text in place and make no backup.
    write(path_, builder_file + "\r\n// added by another editor\r\n");
    try {
        bench::save_panel_cfg(path_, builder_file, "new");
        FAIL() << "saved over a changed file";
    } catch (const bench::bench_error& error) {
        EXPECT_NE(std::string(error.what()).find("changed on disk since it was opened"), std::string::npos);
    }
    EXPECT_EQ(read(path_), builder_file + "\r\n// added by another editor\r\n");
    EXPECT_FALSE(std::filesystem::exists(path_ + ".bak"));
}

TEST_F(panel_cfg_saving, refuses_a_read_only_file_and_a_file_gone)
{
    // Takes the write bit from owner, group and others alike, so that the file is read-only
    // whichever of them applies.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    try {
        bench::save_panel_cfg(path_, builder_file, "new");
        FAIL() << "saved over a read-only file";
    } catch (const bench::bench_error& error) {
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    // Write permission has to return before the removal below, which Windows would otherwise
    // refuse.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(read(path_), builder_file);
    std::filesystem::remove(path_);
    // A missing file is an error and not a reason to create one: the path must still be empty
    // afterwards.
    EXPECT_THROW(bench::save_panel_cfg(path_, builder_file, "new"), bench::bench_error);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace

namespace {

// Lines of every kind a hand-edited panel.cfg holds, some malformed, joined
// with every kind of line end: whatever the text, the writer keeps it byte
// for byte, and a set place reads back and changes that one line only.
std::string random_panel(std::mt19937& random)
{
    // Among the malformed pieces are a coordinate that is not a number, a gauge with no numbers,
    // one with five, and a key number and a coordinate too large for a 32-bit int.
    static const char* const pieces[] = {
        "[Window00]", "[window01]", " [ Vcockpit01 ] ", "[Window Titles]", "Window00=Main \xB0", "size_mm=640",
        "gauge00=A!B, 1, 2", "Gauge01 = C!D ,10,20, 30 ,40 // note", "gauge02=E!F,-5,+7,8", "gauge03=G!H, x, 2",
        "gauge04=I!J", "gauge05=K!L, 1, 2, 3, 4, 5", "; comment", "// comment = with equals", "", "   ",
        "gauge06=M!N,1,2 ; trailing", "key without equals", "=", "gauge07=, , ,", "gauge99999999999=O!P, 1, 2",
        "\xEF\xBB\xBF[Window02]", "gauge08=Q!R, 99999999999999999999, 1", "\t gauge09\t=\tS!T\t,\t3\t,\t4\t"};
    static const char* const ends[] = {"\r\n", "\n", "\r", ""};
    std::string text;
    // From 0 to 29 lines, so the empty text comes up as well.
    int lines = static_cast<int>(random() % 30);
    for (int i = 0; i < lines; ++i) {
        text += pieces[random() % std::size(pieces)];
        // Lines before the last end in \r\n or \n; only the last may end in a lone \r or in
        // nothing. This keeps line counts in step with split_lines, which splits at \n alone.
        text += ends[random() % (i + 1 == lines ? 4 : 2)];
    }
    return text;
}

// Each piece keeps its line end, so joining the pieces gives the text back. A text ending in \n
// yields a final empty piece: "a\n" becomes "a\n" and "".
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

TEST(panel_cfg_text, random_hand_edited_panels_keep_every_byte_but_the_edited_line)
{
    // A fixed seed, and a generator whose sequence the C++ standard defines, make a failing round
    // repeat exactly.
    std::mt19937 random(20270103);
    int edits = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string original = random_panel(random);
        panel_cfg_text text(original);
        ASSERT_EQ(text.text(), original);
        for (const char* section : {"Window00", "window01", "Vcockpit01", "Window02"}) {
            for (const std::string& key : text.gauge_keys(section)) {
                cfg_place place;
                try {
                    place = text.place(section, key);
                } catch (const bench::bench_error&) {
                    continue;  // a malformed line: refused, never rewritten
                }
                // Each edit starts from a fresh copy, so changes do not pile up and text stays the
                // original for the removal further down.
                panel_cfg_text edited(text.text());
                const std::string before = edited.text();
                // x falls between -1000 and 999 and width between 1 and 500, while y is kept. In
                // about half the cases height stays unset, which must leave the line's own height,
                // or its absence, as it was.
                cfg_place wanted{.x = static_cast<int>(random() % 2000) - 1000, .y = place.y,
                                 .width = static_cast<int>(random() % 500) + 1, .height = std::nullopt};
                if (random() % 2 == 0) {
                    wanted.height = static_cast<int>(random() % 500) + 1;
                }
                edited.set_place(section, key, wanted);
                cfg_place read = edited.place(section, key);
                EXPECT_EQ(read.x, wanted.x);
                EXPECT_EQ(read.y, wanted.y);
                EXPECT_EQ(read.width, wanted.width);
                EXPECT_EQ(read.height, wanted.height ? wanted.height : place.height);
                std::vector<std::string> old_lines = split_lines(before);
                std::vector<std::string> new_lines = split_lines(edited.text());
                // Equal counts show that no line was added or split, and they keep the index valid
                // for both lists in the loop below.
                ASSERT_EQ(old_lines.size(), new_lines.size()) << before;
                size_t changed = 0;
                for (size_t i = 0; i < old_lines.size(); ++i) {
                    changed += old_lines[i] != new_lines[i];
                }
                // At most one rather than exactly one, because the random place can happen to
                // equal the one already written, and then nothing changes.
                EXPECT_LE(changed, 1u) << before;
                ++edits;
            }
        }
        if (!text.gauge_keys("Window00").empty()) {
            std::string key = text.gauge_keys("Window00").front();
            std::vector<std::string> pieces = split_lines(text.text());
            // gauge_line counts from 1, hence the minus one. If the gauge is the last line and has
            // no line end, the line before keeps its own: "[Window00]\n" and a gauge line leave
            // "[Window00]\n".
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(text.gauge_line("Window00", key) - 1));
            std::string expected;
            for (const std::string& piece : pieces) {
                expected += piece;
            }
            // From here on text itself is changed, which is why this comes after the loop that
            // copies from it.
            text.remove_gauge("Window00", key);
            EXPECT_EQ(text.text(), expected) << "the line and its line end, nothing else";
            // Adding right after a removal covers a section that may have just lost its only
            // gauge; the returned key must find the new line.
            std::string added = text.add_gauge("Window00", "ZEL2_VSI!ZEL2_VSI", {1, 2, 3, 4});
            EXPECT_EQ(text.place("Window00", added).x, 1);
        }
    }
    // Malformed lines are skipped above, so without this count the test could pass having edited
    // nothing.
    EXPECT_GT(edits, 1000) << "the random panels held gauge lines to edit";
}

}  // namespace
