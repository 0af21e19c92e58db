// Every built module's exported records against the text kept in its
// instrument's folder (<gauge>.records): a change to how an instrument
// writes its tables must leave the records it exports exactly as they were.
// Set GAUGE_RECORD_DUMP_DIR to a folder to have each module's text written
// there as well (a new gauge's file is made so, and read before it is kept).
#include "module_folders.h"
#include "record_dump.h"
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace test_support;

namespace {

std::filesystem::path reference_file(const std::string& gauge)
{
    return std::filesystem::path(module_catalogue::source_folder(gauge)) / (gauge + ".records");
}

// The first line where two texts part, for a message a reader can act on.
std::string first_difference(const std::string& expected, const std::string& actual)
{
    std::istringstream expected_lines(expected), actual_lines(actual);
    std::string want, got;
    for (int line = 1;; ++line) {
        const bool more_wanted = static_cast<bool>(std::getline(expected_lines, want));
        const bool more_got = static_cast<bool>(std::getline(actual_lines, got));
        if (!more_wanted && !more_got) {
            return "no line differs";
        }
        if (!more_wanted || !more_got || want != got) {
            return "line " + std::to_string(line) + ": expected '" + (more_wanted ? want : "<end>") + "', got '" +
                   (more_got ? got : "<end>") + "'";
        }
    }
}

class every_module_records : public host_test, public ::testing::WithParamInterface<std::string> {};

TEST_P(every_module_records, are_the_records_kept_for_the_module)
{
    standin::gauge_module module(module_file(GetParam()));
    const std::string actual = record_dump::dump_records(module);
    if (const char* dump_dir = std::getenv("GAUGE_RECORD_DUMP_DIR")) {
        std::ofstream(std::filesystem::path(dump_dir) / (GetParam() + ".records"), std::ios::binary) << actual;
    }
    std::ifstream kept(reference_file(GetParam()), std::ios::binary);
    ASSERT_TRUE(kept) << GetParam() << ": no kept records at " << reference_file(GetParam()).string()
                      << "; a new gauge keeps its records there (README: adding a gauge)";
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_TRUE(expected.str() == actual) << GetParam() << ": " << first_difference(expected.str(), actual);
}

TEST(record_dump, shows_a_changed_value_and_a_changed_sharing)
{
    standin::panel_host::get().reset();
    const std::string gauge = built_gauges().front();
    standin::gauge_module module(module_file(gauge));
    const std::string text = record_dump::dump_records(module);
    EXPECT_NE(text.find("gauge_name = \"" + gauge + "\""), std::string::npos);
    EXPECT_EQ(text.find("outside every field"), std::string::npos);
    EXPECT_EQ(record_dump::dump_records(module), text);

    const auto chain = standin::element_chain(module.header());
    ASSERT_GE(chain.size(), 2u);
    ELEMENT_HEADER& root = *chain[0];
    const int32_t kept_x = root.position.x;
    root.position.x = kept_x + 1;
    EXPECT_NE(record_dump::dump_records(module), text);
    root.position.x = kept_x;

    // Two elements sharing one all-zero failure list read the same values
    // as two lists of their own, but are not the same records.
    FAILURE_RECORD* kept_list = chain[1]->failure_list;
    chain[1]->failure_list = root.failure_list;
    EXPECT_NE(record_dump::dump_records(module), text);
    chain[1]->failure_list = kept_list;
    EXPECT_EQ(record_dump::dump_records(module), text);
}

INSTANTIATE_TEST_SUITE_P(built_modules, every_module_records, ::testing::ValuesIn(built_gauges()),
                         [](const auto& tested) { return tested.param; });

}  // namespace
