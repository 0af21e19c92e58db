// Copying a file while signals keep arriving, as they do under a fuzzer's
// timer: the copy must come out whole, not fail half way.
#include "file_copy.h"
#include "test_support.h"

#include <fstream>
#include <string>

#if !defined(_WIN32)
#include <csignal>
#include <sys/time.h>
#endif

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// Checks that a copied file has exactly its source's bytes, replaces a longer earlier copy,
// reports a missing source and survives a stream of timer signals. The tests write a source into
// the fixture's scratch folder, copy it and compare the result with what was written. The pattern
// makes a displaced block show: i * 131 alone repeats every 256 bytes, so i / 4093 is added, and
// byte 4096 becomes 1 where byte 0 is 0.
std::string patterned_bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
    }
    return bytes;
}

class file_copy : public host_test {};

TEST_F(file_copy, copies_bytes_and_writes_over_an_earlier_copy)
{
    const fs::path from = scratch.path() / "from.bin";
    const fs::path to = scratch.path() / "to.bin";
    const std::string bytes = patterned_bytes(200'003);
    std::ofstream(from, std::ios::binary) << bytes;
    // The earlier copy is longer, 300,000 bytes against 200,003, so a copy that did not cut it
    // down would leave 99,997 stale bytes at the end.
    std::ofstream(to, std::ios::binary) << std::string(300'000, 'x');
    standin::copy_whole_file(from, to);
    EXPECT_TRUE(file_text(to) == bytes) << "the copy differs from its source";

    std::ofstream(from, std::ios::binary | std::ios::trunc).close();
    standin::copy_whole_file(from, to);
    EXPECT_EQ(fs::file_size(to), 0u) << "an empty file copies as an empty file";
}

TEST_F(file_copy, a_missing_source_is_an_error_naming_both_files_and_writes_nothing)
{
    const fs::path from = scratch.path() / "not-there.bin";
    const fs::path to = scratch.path() / "to.bin";
    // Caught by hand because EXPECT_THROW checks the type alone, and the two paths in the error
    // matter here, source first.
    try {
        standin::copy_whole_file(from, to);
        FAIL() << "copied a file that is not there";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), from);
        EXPECT_EQ(error.path2(), to);
    }
    EXPECT_FALSE(fs::exists(to));
}

#if !defined(_WIN32)
// This has to be a real function: an ignored signal is discarded without interrupting a system
// call, and the default action of SIGALRM ends the process.
void ignore_alarm(int) {}

// A handler installed without SA_RESTART, firing every 50 microseconds:
// std::filesystem::copy_file failed about one copy in three of this file.
TEST_F(file_copy, signals_arriving_during_the_copy_do_not_fail_it)
{
    const fs::path from = scratch.path() / "large.bin";
    const fs::path to = scratch.path() / "large-copy.bin";
    const std::string bytes = patterned_bytes(32u << 20);
    std::ofstream(from, std::ios::binary) << bytes;

    struct sigaction handler{};
    handler.sa_handler = ignore_alarm;
    struct sigaction previous{};
    ASSERT_EQ(sigaction(SIGALRM, &handler, &previous), 0);
    const itimerval often{{0, 50}, {0, 50}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &often, nullptr), 0);
    // Failures are counted, not asserted, so that the loop runs on to the lines that stop the
    // timer.
    int failed = 0;
    for (int copy = 0; copy < 20; ++copy) {
        try {
            standin::copy_whole_file(from, to);
        } catch (const fs::filesystem_error&) {
            ++failed;
        }
    }
    // A zero value disarms the timer. This comes before the old handler returns, or a late SIGALRM
    // could meet the default action and end the process.
    const itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(file_text(to) == bytes) << "the last copy differs from its source";
}
#endif

}  // namespace
