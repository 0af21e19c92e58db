// The boundary every module presents to a host, checked on every built module.
#include "gauge_expectations.h"
#include "test_support.h"

#include <climits>

using namespace test_support;

namespace {

// The parameter is the name of a gauge, from which each test finds and loads the module file.
class every_module : public host_test, public ::testing::WithParamInterface<std::string> {};

TEST_P(every_module, import_table_holds_only_its_two_entries_before_the_host_fills_it)
{
    standin::gauge_module module(module_file(GetParam()));
    // This is the import table as it was before the host filled it in. The last check of the test
    // reads the live table instead, which by then points at the host's.
    const GAUGE_IMPORT_TABLE& at_load = module.import_table_at_load();
    EXPECT_EQ(at_load.panels.id, 0x0F);
    EXPECT_EQ(at_load.panels.panels, nullptr);
    EXPECT_EQ(at_load.end.id, 0);
    EXPECT_EQ(at_load.end.panels, nullptr);
    EXPECT_EQ(module.import_table().panels.panels, host().table());
}

TEST_P(every_module, linkage_lists_one_gauge_header_with_the_frame_values)
{
    standin::gauge_module module(module_file(GetParam()));
    const GAUGE_LINKAGE& linkage = module.linkage();
    EXPECT_EQ(linkage.module_id, 0x13);
    EXPECT_EQ(linkage.link_version, 0x800);
    EXPECT_EQ(linkage.reserved[0], 0u);
    EXPECT_EQ(linkage.reserved[1], 0u);
    // The header list ends with a null entry, so one header followed by null means exactly one
    // gauge. The first check has to stop the test, because the header is read further down.
    ASSERT_NE(linkage.gauge_headers[0], nullptr);
    EXPECT_EQ(linkage.gauge_headers[1], nullptr);

    const GAUGEHDR& header = module.header();
    EXPECT_EQ(header.header_version, 800);
    // The name inside the module must equal the name its file was found by.
    EXPECT_EQ(module.gauge_name(), GetParam());
    EXPECT_EQ(header.size_x_mm, 100u);
    EXPECT_EQ(header.size_y_mm, 0u);
    EXPECT_NE(header.service_callback, nullptr);
    EXPECT_NE(header.mouse_list, nullptr);
    ASSERT_NE(header.element_list, nullptr);
    EXPECT_NE(header.element_list[0], nullptr);
    EXPECT_EQ(header.user_data, 0u);
    EXPECT_EQ(header.parameters, nullptr);
    EXPECT_EQ(header.position_x, 0);
    EXPECT_EQ(header.position_y, 0);
    EXPECT_EQ(header.offset_x, 0.0f);
    EXPECT_EQ(header.offset_y, 0.0f);
}

TEST_P(every_module, module_routines_and_loading_alone_touch_neither_host_nor_sound_library)
{
    // With the library in place, an attach count of 0 means that the module did not load it, not
    // that it could not find it.
    scratch.place_sound_library();
    {
        standin::gauge_module module(module_file(GetParam()));
        module.linkage().module_init();
        module.linkage().module_deinit();
    }
    // The module has been unloaded by the end of the block above, so these counts also cover what
    // happens while it unloads.
    EXPECT_EQ(host().calls().lookups, 0);
    EXPECT_EQ(host().calls().key_events, 0);
    EXPECT_EQ(host().calls().registrations, 0);
    EXPECT_EQ(standin::panel_host::sound_ledger().attach_count, 0);
}

TEST_P(every_module, chain_visits_each_declared_element_once_and_ends)
{
    standin::gauge_module module(module_file(GetParam()));
    const auto chain = standin::element_chain(module.header());
    const gauge_expectation* expected = expectation_for(GetParam());
    ASSERT_NE(expected, nullptr) << missing_expectation(GetParam());
    // The row's kinds are indexed with positions from the chain, so unequal lengths must end the
    // test here.
    ASSERT_EQ(chain.size(), expected->element_kinds.size());
    // The position of a letter is the number of the kind: kind 4 reads as 'I' and is compared with
    // the letter at the same place in the gauge's row.
    const std::string kind_letters = "SNT?IMP";
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const ELEMENT_HEADER& element = *chain[i];
        // The kind is used as an index just below. A negative one would become a huge number in
        // the cast, so both bounds are asserted first.
        ASSERT_GE(element.kind, 0);
        ASSERT_LT(element.kind, 7);
        EXPECT_EQ(kind_letters[static_cast<size_t>(element.kind)], expected->element_kinds[i]);
        EXPECT_EQ(element.bitmap_id, expected->bitmap_ids[i]);
        EXPECT_EQ(element.gauge, &module.header());
        // The two allowed values differ only in the bit 0x4000.
        EXPECT_TRUE(element.draw_flags == 0x83u || element.draw_flags == 0x4083u) << std::hex << element.draw_flags;
        EXPECT_EQ(element.draw_flags2, 0u);
        ASSERT_NE(element.failure_list, nullptr);
        EXPECT_EQ(element.failure_list[0].failure_key, 0);
        EXPECT_EQ(element.failure_list[0].action, 0);
        // Every element but the last needs a next list. With i + 1 the test holds even at the last
        // index, where the list must be missing.
        if (i + 1 < chain.size()) {
            ASSERT_NE(element.next_list, nullptr);
            EXPECT_EQ(element.next_list[1], nullptr) << "a next list holds exactly one element";
        } else {
            EXPECT_EQ(element.next_list, nullptr);
        }
    }
    EXPECT_EQ(chain[0]->kind, ELEMENT_TYPE_STATIC_IMAGE);
    EXPECT_EQ(chain[0]->position.x, 0);
    EXPECT_EQ(chain[0]->position.y, 0);
}

TEST_P(every_module, service_ids_outside_the_five_do_nothing)
{
    scratch.place_sound_library();
    standin::gauge_module module(module_file(GetParam()));
    standin::gauge_instance gauge(module);
    // These are copies taken after the gauge exists, so whatever creating it did is left out of
    // the comparison.
    const auto calls_before = host().calls();
    const auto ledger_before = standin::panel_host::sound_ledger();
    // Between 0 and 14 the list leaves out 2, 4, 6, 10 and 12, the five ids that the callback acts
    // on. INT_MIN and INT_MAX cover the ends of the range, where an id used as an index without a
    // check would go astray.
    for (int32_t id : {INT_MIN, -12, -1, 0, 1, 3, 5, 7, 8, 9, 11, 13, 14, 20, 255, 1000, INT_MAX}) {
        gauge.service(id);
    }
    const auto calls_after = host().calls();
    const auto ledger_after = standin::panel_host::sound_ledger();
    EXPECT_EQ(calls_after.lookups, calls_before.lookups);
    EXPECT_EQ(calls_after.key_events, calls_before.key_events);
    EXPECT_EQ(calls_after.registrations, calls_before.registrations);
    EXPECT_EQ(calls_after.unregistrations, calls_before.unregistrations);
    EXPECT_EQ(ledger_after.attach_count, ledger_before.attach_count);
    EXPECT_EQ(ledger_after.terminate_calls, ledger_before.terminate_calls);
}

TEST_P(every_module, each_update_refreshes_exactly_its_variable_list)
{
    const gauge_expectation* expected = expectation_for(GetParam());
    ASSERT_NE(expected, nullptr) << missing_expectation(GetParam());
    standin::gauge_module module(module_file(GetParam()));
    standin::gauge_instance gauge(module);
    gauge.initialize();
    // The count is taken after initialize so that its lookups are not included. With three
    // variables in the list, two updates must then add exactly six.
    const int before = host().calls().lookups;
    gauge.update();
    gauge.update();
    EXPECT_EQ(host().calls().lookups - before, 2 * expected->variable_count);
}

// The gauge name becomes part of the test name, so it may hold only letters, digits and
// underscores, which is all that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(built, every_module, ::testing::ValuesIn(built_gauges()),
                         [](const auto& test_info) { return test_info.param; });

TEST(module_set, every_built_module_is_one_of_the_fourteen)
{
    // A module that is built but has no row is reported here by name.
    for (const std::string& name : built_gauges()) {
        EXPECT_NE(expectation_for(name), nullptr) << missing_expectation(name);
    }
}

TEST(module_set, a_gauge_without_a_row_has_no_expectation_and_a_message_naming_it)
{
    EXPECT_EQ(expectation_for("ZEL2_Fifteenth"), nullptr);
    EXPECT_NE(missing_expectation("ZEL2_Fifteenth").find("ZEL2_Fifteenth"), std::string::npos);
}

TEST(host_loading, refuses_a_missing_file_naming_it)
{
    try {
        // The constructor must throw. FAIL is reached only if it does not, and an exception of
        // another type would escape the catch and fail the test too.
        standin::gauge_module module("no/such/ZEL2_Nothing.gau");
        FAIL() << "a missing module loaded";
    } catch (const standin::host_error& error) {
        // The message must contain the file name, so that whoever reads it can tell which module
        // was not found.
        EXPECT_NE(std::string(error.what()).find("ZEL2_Nothing.gau"), std::string::npos) << error.what();
    }
}

}  // namespace
