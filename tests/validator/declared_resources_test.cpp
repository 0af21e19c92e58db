// A module of this tree is held to the bitmaps and file version it declares:
// a copy whose bitmap is resized, deepened or renumbered, or whose version
// text changed, fails declared.resources naming what differs. A copy
// under a name the tree does not build has no declared table and says so.
#include "pe_image.h"
#include "test_support.h"
#include "validator_run.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace validator_test;

namespace {

using bytes = std::vector<uint8_t>;

// Opened in binary so that no byte is translated on the way in: the mutations work with file
// offsets, which a changed line ending would shift. A file that cannot be opened gives an empty
// vector, not an exception.
bytes read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so the validator process started afterwards finds
// the whole copy on disk.
void write_file(const std::filesystem::path& file, const bytes& data)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Where a resource's data lies in the file: its bytes found in the file's.
size_t offset_of_bitmap(const bytes& file, uint32_t id)
{
    // The image is given a copy of the bytes, so the caller's vector stays as it is and can be
    // searched below.
    module_file::pe_image image{bytes(file)};
    for (const module_file::pe_resource& resource : image.resources()) {
        if (resource.type == module_file::resource_type_bitmap && resource.id == id) {
            // The place is found by content, so the first run of bytes equal to the resource's
            // data counts. The result is an offset into the file, to which a mutation adds the
            // position of a header field.
            auto at = std::search(file.begin(), file.end(), resource.data.begin(), resource.data.end());
            EXPECT_NE(at, file.end());
            return static_cast<size_t>(at - file.begin());
        }
    }
    // FAIL and the ASSERT macros return without a value, which a function returning size_t cannot
    // do, so the miss is recorded and a value is returned by hand.
    ADD_FAILURE() << "no bitmap " << id;
    return 0;
}

// Renumbers a bitmap in the resource tree: the directory entry naming the id
// (the id, then the offset of its language level with the top bit set).
void renumber_bitmap(bytes& file, uint32_t from, uint32_t to)
{
    module_file::pe_image image{bytes(file)};
    // Data directory 2 of a PE file is the resource table. It is given as an RVA, an address in
    // the loaded image, so its section is needed to turn it into a file offset.
    module_file::pe_image::directory tree = image.directory_at(2);
    const module_file::pe_section* section = image.section_of(tree.rva);
    // A failed ASSERT leaves only this function; the test that called the mutation carries on.
    ASSERT_NE(section, nullptr);
    // For example, a tree at RVA 0x5010 in a section mapped at 0x5000 and stored at 0x2400 starts
    // at file offset 0x2410.
    size_t start = section->raw_offset + (tree.rva - section->virtual_address);
    // Entries are eight bytes long but the scan moves by four, so it meets each aligned pair
    // without walking the tree's levels. Ending at start + size - 8 keeps both reads inside the
    // directory.
    for (size_t at = start; at + 8 <= start + tree.size; at += 4) {
        uint32_t id = 0;
        uint32_t target = 0;
        std::memcpy(&id, file.data() + at, 4);
        std::memcpy(&target, file.data() + at + 4, 4);
        // The top bit marks an entry that leads to a further directory level. Without this test
        // any number in the tree that happens to equal the id could be taken for the entry.
        if (id == from && (target & 0x80000000u) != 0) {
            // The entry keeps its place, and a resource directory lists its ids in ascending
            // order, so the new id must sort where the old one did: 0x1580 still lies between the
            // clock's 0x1400 and 0x1600.
            std::memcpy(file.data() + at, &to, 4);
            return;
        }
    }
    FAIL() << "no directory entry for bitmap " << from;
}

void put_i32(bytes& file, size_t at, int32_t value)
{
    std::memcpy(file.data() + at, &value, sizeof value);
}

// Two bytes wide like the header's depth field; a four-byte write at 14 would run into the
// compression field at 16.
void put_u16(bytes& file, size_t at, uint16_t value)
{
    std::memcpy(file.data() + at, &value, sizeof value);
}

// The version resource's FileVersion text, rewritten in place (same length).
void replace_file_version(bytes& file, const std::string& from, const std::string& to)
{
    // Widens ASCII only: each character gets a zero high byte, so "1.1" becomes 31 00 2E 00 31 00.
    auto utf16 = [](const std::string& text) {
        bytes wide;
        for (char c : text) {
            wide.push_back(static_cast<uint8_t>(c));
            wide.push_back(0);
        }
        return wide;
    };
    // The key takes its terminating zero along, so a longer name that merely begins with the same
    // letters does not match.
    bytes key = utf16(std::string("FileVersion") + '\0');
    auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
    ASSERT_NE(at, file.end());
    bytes old_value = utf16(from);
    // Searching from the end of the key skips the padding before the value and leaves an equal
    // text earlier in the file alone.
    auto value = std::search(at + static_cast<std::ptrdiff_t>(key.size()), file.end(), old_value.begin(),
                             old_value.end());
    ASSERT_NE(value, file.end());
    bytes new_value = utf16(to);
    std::copy(new_value.begin(), new_value.end(), value);
}

// One row is one test: change edits the bytes of the built gauge in memory, and name, with its
// spaces replaced, becomes part of the test's name, so it must be unique.
struct mutation {
    const char* name;
    const char* gauge;
    std::function<void(bytes&)> change;
    std::vector<const char*> phrases;  // each in the check's message or notes
};

// A BITMAPINFOHEADER holds the width at 4, the height at 8, the depth at 14.
const std::vector<mutation>& mutations()
{
    // No edit asks for more pixel data than the bitmap holds, so the bitmap still reads and only
    // the comparison with the declared table can object. A width of 275 at 8 bits pads to rows of
    // 276 bytes, as 276 does; 22 rows need less than 23, and 16 bits less than 24.
    static const std::vector<mutation> all = {
        {"narrower face", "ZEL2_Clock",
         [](bytes& file) { put_i32(file, offset_of_bitmap(file, 0x1400) + 4, 275); },
         {"bitmap 0x1400 is 275 x 276 at 8 bits, where 276 x 276 at 8 bits is declared"}},
        {"shorter bitmap", "ZEL2_Clock",
         [](bytes& file) { put_i32(file, offset_of_bitmap(file, 0x1500) + 8, 22); },
         {"bitmap 0x1500 is 88 x 22 at 8 bits, where 88 x 23 at 8 bits is declared"}},
        {"shallower bitmap", "ZEL3_Fuel_L_R",
         [](bytes& file) { put_u16(file, offset_of_bitmap(file, 0x1400) + 14, 16); },
         {"bitmap 0x1400 is 179 x 178 at 16 bits, where 179 x 178 at 24 bits is declared"}},
        {"renumbered bitmap", "ZEL2_Clock", [](bytes& file) { renumber_bitmap(file, 0x1500, 0x1580); },
         {"bitmap 0x1500 is declared (88 x 23 at 8 bits) but is not among the module's resources",
          "bitmap 0x1580 is not in the table declared for ZEL2_Clock"}},
        {"other file version", "ZEL2_Altimeter", [](bytes& file) { replace_file_version(file, "1.1", "1.0"); },
         {"gives FileVersion \"1.0\", where \"1.1\" is declared"}},
    };
    return all;
}

// host_test already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class declared_resources : public test_support::host_test,
                           public ::testing::WithParamInterface<mutation> {};

// Joins the message and the notes, since a phrase may stand in either. The line breaks keep a
// phrase from matching across two of them by accident.
std::string said(const nlohmann::json& check)
{
    std::string text = check["message"].get<std::string>();
    for (const auto& note : check["notes"]) {
        text += "\n" + note.get<std::string>();
    }
    return text;
}

TEST_P(declared_resources, a_changed_copy_fails_naming_what_differs)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "native modules carry no resources";
#endif
    const mutation& m = GetParam();
    // The copy keeps the gauge's file name, because the declared table is chosen by it; under
    // another name the check would be skipped.
    std::filesystem::path copy = scratch.path() / (std::string(m.gauge) + ".gau");
    bytes file = read_file(test_support::module_file(m.gauge));
    m.change(file);
    write_file(copy, file);
    validator_run run = run_validator({"--json", copy.string(), "--only", "declared.resources"});
    ASSERT_TRUE(run.report.is_object()) << run.output;
    const nlohmann::json* check = find_check(run.report, m.gauge, "declared.resources");
    ASSERT_NE(check, nullptr) << run.output;
    EXPECT_EQ((*check)["status"], "fail") << check->dump(2);
    // All phrases must be found, in whatever order: the renumbered bitmap has to be reported both
    // as the missing 0x1500 and as the undeclared 0x1580.
    for (const char* phrase : m.phrases) {
        EXPECT_NE(said(*check).find(phrase), std::string::npos) << "\"" << phrase << "\" not in: " << said(*check);
    }
    EXPECT_NE(run.exit_code, 0);
}

// GoogleTest allows no spaces in a parameter's name, so "narrower face" becomes narrower_face.
INSTANTIATE_TEST_SUITE_P(changed, declared_resources, ::testing::ValuesIn(mutations()), [](const auto& test) {
    std::string name = test.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// A fixture of its own, since the test below takes no parameter.
class declared_resources_table : public test_support::host_test {};

TEST_F(declared_resources_table, the_built_module_passes_and_a_module_of_another_name_is_not_judged)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "native modules carry no resources";
#endif
    std::filesystem::path ours = test_support::module_file("ZEL2_Clock");
    std::filesystem::path theirs = scratch.path() / "Someone_Clock.gau";
    // Both files hold the same bytes, so only the name can account for the different verdicts.
    std::filesystem::copy_file(ours, theirs);
    validator_run run = run_validator({"--json", ours.string(), theirs.string(), "--only", "declared.resources"});
    ASSERT_TRUE(run.report.is_object()) << run.output;
    const nlohmann::json* own = find_check(run.report, "ZEL2_Clock", "declared.resources");
    ASSERT_NE(own, nullptr) << run.output;
    EXPECT_EQ((*own)["status"], "pass") << own->dump(2);
    EXPECT_EQ((*own)["message"], "4 bitmaps and FileVersion \"1.0\" as declared for ZEL2_Clock");
    const nlohmann::json* other = find_check(run.report, "Someone_Clock", "declared.resources");
    ASSERT_NE(other, nullptr) << run.output;
    EXPECT_EQ((*other)["status"], "skipped") << other->dump(2);
    EXPECT_NE(said(*other).find("no declared table: Someone_Clock is not a module of this tree"), std::string::npos)
        << said(*other);
}

}  // namespace
