// The host's one call log: every call a module makes through the panel
// table, in order, with the activity the host was in; the counts beside it;
// and the table every module shares, checked for writes.
#include "host_scopes.h"
#include "test_support.h"

using namespace test_support;
using standin::host_call;
using standin::host_call_kind;

namespace {

// Returns a reference and not a copy, so the result keeps following the log as more calls come in.
const std::vector<host_call>& log_of(standin::panel_host& host) { return host.call_log(); }

class call_log : public host_test {};

TEST_F(call_log, records_each_call_in_order_with_the_activity_it_came_in)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    // With name_activities set, the gauge names the activity itself while it runs a handler. That
    // is why the click below has no scope around it.
    standin::gauge_instance gauge(module, {.name_activities = true});
    host().set_variable(1, 4.0);
    {
        // Calls are logged under this name until the block ends. The scope must therefore enclose
        // the install and nothing after it.
        standin::activity_scope install("install");
        gauge.install();
    }
    {
        standin::activity_scope update("update");
        gauge.update();
    }
    // The argument counts areas from 0 but the activity name counts from 1, so area 0 appears as
    // "handler of mouse area 1".
    gauge.click_area(0);
    {
        standin::activity_scope kill("kill");
        gauge.kill();
    }
    // A field that does not apply to a kind of call is expected to be 0 or empty, so a value left
    // in the wrong field is noticed too.
    struct expected_call {
        host_call_kind kind;
        const char* activity;
        int32_t token;
        uint32_t key_event;
        const char* name;
    };
    const expected_call expected[] = {
        {host_call_kind::registration, "install", 0, 0, "probe_clicks"},
        {host_call_kind::lookup, "update", 1, 0, ""},
        {host_call_kind::key_event, "handler of mouse area 1", 0, 70001, ""},
        {host_call_kind::unregistration, "kill", 0, 0, "probe_clicks"},
    };
    const auto& log = log_of(host());
    // The loop indexes expected with positions from the log, so a different number of calls has to
    // end the test here.
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(log[i].kind, expected[i].kind);
        EXPECT_EQ(log[i].activity, expected[i].activity);
        EXPECT_EQ(log[i].token, expected[i].token);
        EXPECT_EQ(log[i].key_event, expected[i].key_event);
        EXPECT_EQ(log[i].name, expected[i].name);
        if (i > 0) {
            // The four calls were made in four different activities, so the serial must rise at
            // every step.
            EXPECT_GT(log[i].serial, log[i - 1].serial) << "each activity has a serial of its own";
        }
    }
    EXPECT_EQ(host().activity(), "idle") << "every scope gives back the activity before it";
    // The counts count the modules' calls and the host's own source refreshes alike.
    EXPECT_EQ(host().calls().registrations, 1);
    EXPECT_EQ(host().calls().unregistrations, 1);
    EXPECT_EQ(host().calls().key_events, 1);
    EXPECT_EQ(host().calls().lookups, 1);
}

TEST_F(call_log, a_draw_names_each_element_and_the_host_refreshes_stay_out_of_the_log)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module, {.name_activities = true});
    gauge.draw();
    EXPECT_TRUE(host().call_log().empty()) << "the probe's callbacks call nothing; the host's refreshes are its own";
    // The counts and the log differ on purpose: refreshing an element's source raises the lookup
    // count but writes no entry, because no module made the call.
    EXPECT_GT(host().calls().lookups, 0) << "the sources with a token were refreshed and counted";
    EXPECT_EQ(standin::describe_element(gauge.chain()[1], 1), "element 1 (needle 0x200)");
    EXPECT_EQ(standin::describe_element(gauge.chain()[5], 5), "element 5 (string)");
}

TEST_F(call_log, entries_given_null_are_logged_and_refused_without_a_fault)
{
    GAUGE_PANEL_TABLE& table = *host().table();
    // A lookup without a variable is still logged, with token 0 in place of the missing one.
    table.lookup_var(nullptr);
    // Both name functions answer -1 when there is no name, yet each leaves an entry, which brings
    // the log to three.
    EXPECT_EQ(table.register_var_by_name(nullptr, NAMED_VAR_TYPE_WORD32, nullptr), -1);
    EXPECT_EQ(table.unregister_var_by_name(nullptr), -1);
    const auto& log = host().call_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, host_call_kind::lookup);
    EXPECT_EQ(log[0].token, 0);
    EXPECT_EQ(log[1].name, "(null)");
    EXPECT_EQ(log[2].name, "(null)");
}

TEST_F(call_log, keeps_the_first_calls_up_to_its_limit_while_the_counts_go_on)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    // Each update makes one lookup. The log therefore keeps those of "update 0" and "update 1" and
    // drops the other three, while the count reaches 5.
    host().set_call_log_limit(2);
    for (int i = 0; i < 5; ++i) {
        standin::activity_scope update("update " + std::to_string(i));
        gauge.update();
    }
    // The limit must be raised again before the next update, or the call looked for after the mark
    // would not be stored.
    host().set_call_log_limit(standin::panel_host::default_call_log_limit);
    ASSERT_EQ(host().call_log().size(), 2u);
    EXPECT_EQ(host().call_log()[1].activity, "update 1");
    EXPECT_EQ(host().calls().lookups, 5);
    // The mark remembers how far the log has come, so only the one lookup of the following update
    // counts as new.
    const size_t mark = host().call_log_mark();
    gauge.update();
    EXPECT_EQ(host().calls_since(mark).size(), 1u);
    // Saved before the reset, which clears the log and the counts but must leave this number
    // alone.
    const uint64_t serial = host().activity_serial();
    host().reset();
    EXPECT_TRUE(host().call_log().empty());
    EXPECT_EQ(host().calls().lookups, 0);
    EXPECT_EQ(host().activity_serial(), serial) << "serials never repeat across a reset";
}

TEST_F(call_log, a_module_writing_into_the_shared_table_is_seen_and_the_table_restored)
{
    standin::gauge_module module(fixture_file("broken_panel_table_state"));
    // All modules hold the same pointer, so a write by one of them changes what the others call.
    EXPECT_EQ(module.import_table().panels.panels, host().table()) << "every module gets the host's one table";
    standin::gauge_instance gauge(module);
    // An empty text means that the table is unchanged. It is checked before the draw to show that
    // loading the module did no damage.
    EXPECT_EQ(host().table_damage(), "");
    gauge.draw();
    EXPECT_NE(host().table_damage().find("the host's panel table was written at offset 0x"), std::string::npos);
    // The table has to be put back, or the damage would remain for whatever uses this host next.
    host().restore_table();
    EXPECT_EQ(host().table_damage(), "");
}

TEST_F(call_log, registrations_belong_to_the_module_whose_code_ran)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    {
        // The table entry has no parameter for the calling module. The host takes the owner from
        // this scope, which has to be open when the call is made.
        standin::active_module_scope active(&module);
        EXPECT_EQ(host().active_module(), &module);
        // Any address that is not null will do for the variable here, since the test looks only at
        // who owns the name.
        host().table()->register_var_by_name(&host(), NAMED_VAR_TYPE_WORD32, "registered while active");
    }
    EXPECT_EQ(host().active_module(), nullptr);
    // The name stays with the module after the scope has closed, because the owner was settled
    // when the call was made.
    EXPECT_EQ(module.registered_names(), std::vector<std::string>{"registered while active"});
}

}  // namespace
