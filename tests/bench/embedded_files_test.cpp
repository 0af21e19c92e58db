// The files compiled into the bench are the files of the tree, byte for byte.

#include "bench_web_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads each packaged source file from disk and compares it with the entry the embedded table
// finds under its name, then checks that partial names find nothing.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Not an ASSERT, which needs a void function: an unopened file records a failure and yields an
    // empty string, which the caller's emptiness check stops on.
    EXPECT_TRUE(in) << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct embedded_case {
    const char* name;
    const char* source;
};

TEST(EmbeddedFiles, HoldTheSourceFilesByteForByteFollowedByAZero)
{
    const std::string packages = GAUGE_WEB_PACKAGES;
    const embedded_case cases[] = {
        {"uplot/uPlot.iife.min.js", "/uplot/dist/uPlot.iife.min.js"},
        {"uplot/uPlot.min.css", "/uplot/dist/uPlot.min.css"},
        {"uplot/LICENSE", "/uplot/LICENSE"},
    };
    for (const embedded_case& c : cases) {
        const embedded_file* file = bench_web_files.find(c.name);
        ASSERT_NE(file, nullptr) << c.name;
        std::string expected = file_bytes(packages + c.source);
        ASSERT_FALSE(expected.empty()) << c.source;
        EXPECT_EQ(file->bytes, expected) << c.name;
        // The zero lies one past the counted bytes, so the comparison above does not cover it.
        EXPECT_EQ(file->bytes.data()[file->bytes.size()], '\0') << c.name;
    }
}

TEST(EmbeddedFiles, FindNamesOnlyWholeNames)
{
    // Lacks only the final ".js", so a prefix match would wrongly succeed.
    EXPECT_EQ(bench_web_files.find("uplot/uPlot.iife.min"), nullptr);
    EXPECT_EQ(bench_web_files.find("uPlot.iife.min.js"), nullptr);
    EXPECT_EQ(bench_web_files.find(""), nullptr);
}

}  // namespace
