// Scratch folders and the sound library placed into one and taken away.
#include "test_support.h"

#include <fstream>

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// Checks the lifetime of scratch folders, the process-wide scratch root, and how the sound library
// file is placed, kept and removed. Each test works below the fixture's own scratch folder. The
// current folder, the scratch root and the set of mapped libraries belong to the whole process, so
// the tests check that these come back to their starting state.
class scratch_and_sound : public host_test {};

TEST_F(scratch_and_sound, a_scratch_folder_is_fresh_and_current_and_gone_with_its_contents)
{
    const fs::path before = fs::current_path();
    // Declared outside the block so that the path can still be checked once the folder object is
    // gone.
    fs::path made;
    {
        standin::scratch_folder folder("scratch-test-", scratch.path());
        made = folder.path();
        EXPECT_EQ(made.parent_path(), scratch.path());
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the name begins with the prefix.
        EXPECT_EQ(made.filename().string().rfind("scratch-test-", 0), 0u);
        EXPECT_EQ(fs::current_path(), made);
        EXPECT_TRUE(fs::is_empty(made));
        fs::create_directories(made / "inner");
        std::ofstream(made / "inner" / "file") << "left behind";
        // Destroyed before the first folder, since locals go in reverse order; the starting folder
        // has to be current again after both are gone.
        standin::scratch_folder second("scratch-test-", scratch.path());
        EXPECT_NE(second.path(), made) << "two folders of one process never share a name";
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(scratch_and_sound, the_scratch_root_is_the_temporary_folder_unless_a_parent_named_one)
{
    EXPECT_EQ(standin::scratch_root(), fs::temp_directory_path());
    standin::set_scratch_root(scratch.path());
    {
        standin::scratch_folder folder("rooted-");
        EXPECT_EQ(folder.path().parent_path(), scratch.path());
    }
    // An empty path brings the temporary folder back. The root outlives the test, so leaving it
    // set would send later folders below a scratch folder that is already gone.
    standin::set_scratch_root({});
    EXPECT_EQ(standin::scratch_root(), fs::temp_directory_path());
}

TEST_F(scratch_and_sound, a_placed_library_is_never_written_over_and_comes_away_again)
{
    const fs::path stand_in = scratch.path() / "stand-in.bin";
    std::ofstream(stand_in, std::ios::binary) << "the stand-in";
    const fs::path folder = scratch.path() / "library folder";
    fs::create_directories(folder);
    standin::sound_library_placement sound(stand_in, folder);
    EXPECT_TRUE(sound.available());
    EXPECT_EQ(sound.file(), folder / standin::sound_library_file_name());
    sound.place();
    EXPECT_EQ(file_text(sound.file()), "the stand-in");
    std::ofstream(sound.file(), std::ios::binary) << "as mapped";
    sound.place();
    EXPECT_EQ(file_text(sound.file()), "as mapped") << "a file already there may be mapped: it stays as it is";
    EXPECT_EQ(sound.take_away(), std::nullopt) << "a file nobody maps is deleted";
    EXPECT_FALSE(fs::exists(sound.file()));
    EXPECT_EQ(sound.take_away(), std::nullopt) << "nothing there, nothing to do";
    EXPECT_FALSE(standin::sound_library_placement(fs::path(), folder).available());
    // The braces on the end iterator matter: with empty parentheses this line would declare a
    // function instead of a vector.
    std::vector<fs::path> left(fs::directory_iterator(folder), fs::directory_iterator{});
    EXPECT_TRUE(left.empty()) << "no partial copy is left behind";
}

TEST_F(scratch_and_sound, a_mapped_library_is_seen_and_one_that_cannot_be_deleted_is_renamed_away)
{
    EXPECT_FALSE(standin::sound_library_placement::mapped());
    // The library has to be in the folder before the probe is loaded, because the loader looks for
    // it at that moment.
    scratch.place_sound_library();
    running_gauge probe(fixture_file("frame_probe"));
    // This object only finds and removes the file placed above; place() is not called on it, so
    // its source path plays no part.
    standin::sound_library_placement sound(fs::path("unused"), scratch.path());
    if (!standin::sound_library_placement::mapped()) {
        GTEST_SKIP() << "the probe does not bind the sound library";
    }
    std::optional<fs::path> away = sound.take_away();
    EXPECT_FALSE(fs::exists(sound.file())) << "out of the loader's reach either way";
#if defined(_WIN32)
    ASSERT_TRUE(away.has_value()) << "a mapped DLL cannot be deleted on Windows";
    EXPECT_TRUE(fs::exists(*away));
    EXPECT_EQ(away->parent_path(), scratch.path());
#else
    EXPECT_EQ(away, std::nullopt) << "a mapped shared object can be deleted";
#endif
    // The sound library has to go from the process with the gauge, while the probe's own module
    // file stays mapped.
    probe.gauge.kill();
    EXPECT_FALSE(standin::sound_library_placement::mapped());
    EXPECT_TRUE(standin::module_file_mapped(fixture_file("frame_probe")));
}

}  // namespace
