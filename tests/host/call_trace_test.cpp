// The one trace of every call the modules make: the loader's calls of the
// sound binding in the order they come, the sound library's release and a
// name's withdrawal at a kill, and a draw's lookups told apart into the
// host's refresh of element sources and the module's own.
#include "call_trace.h"
#include "test_support.h"

#include <algorithm>

using namespace test_support;
using standin::call_trace;
using standin::trace_entry;
using standin::trace_kind;

namespace {

// The trace is static state shared by every test in the process, so each test starts with an empty
// trace at frame 0 and leaves it stopped and empty for the next. Recording is already on when a
// test body begins.
class call_trace_test : public host_test {
protected:
    call_trace_test()
    {
        // The base fixture is constructed before this body runs, so anything traced by then is
        // cleared and the test starts from its own calls.
        call_trace::clear();
        call_trace::set_frame(0);
        call_trace::start();
    }
    ~call_trace_test() override
    {
        // A derived destructor runs before its base's, so recording is off by the time the base
        // fixture tears down.
        call_trace::stop();
        call_trace::clear();
    }
    // A snapshot: calls made after it is taken do not show up in it.
    static std::vector<trace_entry> traced() { return {call_trace::entries().begin(), call_trace::entries().end()}; }
    // Keeps the order of the trace, so a position in the result can be matched against a position
    // in an expected list.
    static std::vector<trace_entry> of_kinds(std::initializer_list<trace_kind> kinds)
    {
        std::vector<trace_entry> found;
        for (const trace_entry& entry : call_trace::entries()) {
            if (std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end()) {
                found.push_back(entry);
            }
        }
        return found;
    }
};

// One step as the trace shows it: what was called, in which service, with
// what name, answered null or not.
struct loader_step {
    int64_t frame;
    trace_kind kind;
    const char* name;
    bool answered;
};

// Initialise and two updates run without the library, then it appears before the third. Each
// update first looks for a loaded library and tries a load only when that fails, so a late library
// is picked up without a restart.
TEST_F(call_trace_test, a_library_absent_then_appearing_shows_the_failed_loads_at_each_update_then_the_one_that_worked)
{
    standin::gauge_module module(module_file("ZEL2_VSI"));
    standin::gauge_instance gauge(module);
    gauge.install();
    gauge.initialize();
    for (int frame = 1; frame <= 2; ++frame) {
        call_trace::set_frame(frame);
        gauge.update();
        gauge.draw();
    }
    // Placing the file does not load it, so frame 3 still begins with a failed find and only the
    // load after it succeeds.
    scratch.place_sound_library();
    call_trace::set_frame(3);
    gauge.update();

    // One entry at frame 0, two at each of frames 1 and 2, and five at frame 3 make ten. The
    // successful load is therefore index 6 and its three resolves are 7 to 9, positions the checks
    // below rely on.
    const loader_step expected[] = {
        {0, trace_kind::load, "GaugeSound", false},  // initialise: no handle held, so a load; nothing to resolve
        {1, trace_kind::find, "GaugeSound", false},
        {1, trace_kind::load, "GaugeSound", false},
        {2, trace_kind::find, "GaugeSound", false},
        {2, trace_kind::load, "GaugeSound", false},
        {3, trace_kind::find, "GaugeSound", false},
        {3, trace_kind::load, "GaugeSound", true},
        {3, trace_kind::resolve, "GaugePlaySound", true},
        {3, trace_kind::resolve, "GaugeStopSound", true},
        {3, trace_kind::resolve, "TerminateSounds", true},
    };
    // Releases are collected although none is expected, so a stray one would break the size check.
    const std::vector<trace_entry> loader =
        of_kinds({trace_kind::load, trace_kind::find, trace_kind::resolve, trace_kind::release});
    ASSERT_EQ(loader.size(), std::size(expected));
    for (size_t i = 0; i < loader.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "loader call " << i);
        EXPECT_EQ(loader[i].frame, expected[i].frame);
        EXPECT_EQ(loader[i].kind, expected[i].kind);
        EXPECT_EQ(loader[i].name, expected[i].name);
        // Handles and addresses differ from run to run, so only null or not null is compared.
        EXPECT_EQ(loader[i].answer != 0, expected[i].answered);
        EXPECT_EQ(loader[i].gauge, "ZEL2_VSI");
        EXPECT_EQ(loader[i].running, i == 0 ? "initialise" : "update");
        if (i > 0) {
            EXPECT_GT(loader[i].sequence, loader[i - 1].sequence);
        }
    }
    const uint64_t handle = loader[6].answer;
    for (size_t i = 7; i < 10; ++i) {
        EXPECT_EQ(loader[i].handle, handle) << "resolved from the handle just loaded";
        EXPECT_EQ(loader[i].library, "GaugeSound") << "the handle is named by the library it was answered for";
    }
    // Each update binds the library before it refreshes its variable list.
    const std::vector<trace_entry> all = traced();
    // Searching from the back finds the newest lookup the module made itself; the host's refreshes
    // at a draw are lookups too and are skipped. Being later than the last resolve, which belongs
    // to frame 3, places it in that same update.
    auto last_update_lookup = std::find_if(all.rbegin(), all.rend(), [](const trace_entry& e) {
        return e.kind == trace_kind::lookup && !e.by_host;
    });
    ASSERT_NE(last_update_lookup, all.rend());
    EXPECT_EQ(last_update_lookup->token, 65);
    EXPECT_GT(last_update_lookup->sequence, loader.back().sequence);
    gauge.kill();
}

TEST_F(call_trace_test, the_collectives_kill_terminates_and_releases_the_library_before_it_withdraws_its_name)
{
    scratch.place_sound_library();
    standin::gauge_module module(module_file("ZEL2_Collective"));
    standin::gauge_instance gauge(module);
    gauge.install();
    gauge.initialize();
    gauge.update();
    gauge.draw();
    // Entries numbered above this mark belong to the kill alone.
    const uint64_t before_kill = call_trace::last_sequence();
    gauge.kill();

    std::vector<trace_entry> kill;
    for (const trace_entry& entry : call_trace::entries()) {
        if (entry.sequence > before_kill) {
            kill.push_back(entry);
        }
    }
    std::vector<std::string> steps;
    for (const trace_entry& entry : kill) {
        EXPECT_EQ(entry.running, "kill");
        EXPECT_EQ(entry.gauge, "ZEL2_Collective");
        // A release carries no name of its own, so its step ends in a bare space, as in the
        // expected list; its library is checked separately below.
        std::string step = standin::trace_kind_name(entry.kind);
        step += ' ';
        step += entry.name;
        steps.push_back(step);
    }
    // The library is found already loaded, so no load appears. The sounds are terminated while its
    // code is still mapped, then it is freed, and the name goes last.
    const std::vector<std::string> expected = {
        "GetModuleHandleA GaugeSound", "GetProcAddress GaugePlaySound", "GetProcAddress GaugeStopSound",
        "GetProcAddress TerminateSounds", "sound TerminateSounds", "FreeLibrary ", "unregistration collextive",
    };
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(kill.size(), expected.size());
    EXPECT_EQ(kill[5].library, "GaugeSound");
    EXPECT_NE(kill[5].answer, 0u) << "the release succeeded";

    const std::vector<trace_entry> registrations = of_kinds({trace_kind::registration});
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].name, "collextive");
    EXPECT_EQ(registrations[0].argument, 19u) << "the type registered";
    EXPECT_EQ(registrations[0].running, "install");
}

// The needle shows 30 + 4 = 34: the first term is fetched by the host before the callback runs,
// the second by the callback itself.
TEST_F(call_trace_test, a_draws_lookups_are_split_into_the_hosts_refresh_and_the_modules_own)
{
    host().set_variable(2, 30.0);
    host().set_variable(5, 4.0);
    standin::gauge_module module(fixture_file("trace_probe"));
    standin::gauge_instance gauge(module);
    // The entries carry this name instead of the module's, which tells instances of one module
    // apart.
    gauge.set_trace_name("trace_probe#2");
    const uint64_t before_draw = call_trace::last_sequence();
    gauge.draw();
    EXPECT_EQ(gauge.element(1).values, std::vector<double>{34.0});

    std::vector<trace_entry> lookups;
    for (const trace_entry& entry : of_kinds({trace_kind::lookup})) {
        if (entry.sequence > before_draw) {
            lookups.push_back(entry);
        }
    }
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_TRUE(lookups[0].by_host);
    EXPECT_EQ(lookups[0].token, 2);
    EXPECT_EQ(lookups[0].value, 30.0);
    EXPECT_EQ(lookups[0].role, "value");
    EXPECT_EQ(lookups[0].element, 1);
    EXPECT_EQ(lookups[0].running, "host refresh of element 1");
    EXPECT_FALSE(lookups[1].by_host);
    EXPECT_EQ(lookups[1].token, 5);
    EXPECT_EQ(lookups[1].value, 4.0) << "the value the record holds on return";
    EXPECT_EQ(lookups[1].element, 1);
    EXPECT_EQ(lookups[1].running, "needle callback of element 1");
    EXPECT_EQ(lookups[1].gauge, "trace_probe#2");
}

// The click comes before the draw, so its key event must be the first entry after the mark. Areas
// are clicked by an index from 0 but traced from 1, so index 0 is reported as area 1.
TEST_F(call_trace_test, a_mouse_handlers_key_event_and_a_formatters_context_are_named)
{
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    gauge.install();
    host().set_variable(3, 2.5);
    const uint64_t before = call_trace::last_sequence();
    gauge.click_area(0);
    gauge.draw_elements();
    std::vector<trace_entry> since;
    for (const trace_entry& entry : call_trace::entries()) {
        if (entry.sequence > before) {
            since.push_back(entry);
        }
    }
    ASSERT_FALSE(since.empty());
    EXPECT_EQ(since[0].kind, trace_kind::key_event);
    EXPECT_EQ(since[0].key_event, 70001u);
    EXPECT_EQ(since[0].argument, 0u) << "the value sent";
    EXPECT_EQ(since[0].running, "mouse handler of area 1");
    EXPECT_EQ(since[0].area, 1);
    EXPECT_EQ(since[0].service, -1);
    // The string's source is refreshed by the host before its formatter runs.
    auto text_refresh = std::find_if(since.begin(), since.end(), [](const trace_entry& e) { return e.token == 3; });
    ASSERT_NE(text_refresh, since.end());
    EXPECT_TRUE(text_refresh->by_host);
    EXPECT_EQ(text_refresh->role, "text");
    EXPECT_EQ(text_refresh->value, 2.5);
    gauge.kill();
}

TEST_F(call_trace_test, while_off_nothing_is_recorded_and_the_numbers_go_on_after_a_clear)
{
    call_trace::stop();
    {
        // This scope destroys the first gauge and module before recording resumes, so nothing of
        // theirs reaches the second half.
        standin::gauge_module module(fixture_file("frame_probe"));
        standin::gauge_instance gauge(module);
        gauge.install();
        gauge.update();
        gauge.draw();
        gauge.kill();
    }
    EXPECT_TRUE(call_trace::entries().empty());
    // Keeps at most three entries; older ones are discarded and counted as dropped.
    call_trace::start(3);
    standin::gauge_module module(fixture_file("frame_probe"));
    standin::gauge_instance gauge(module);
    host().set_variable(1, 1.0);
    gauge.install();
    gauge.update();
    const uint64_t last = call_trace::last_sequence();
    ASSERT_EQ(call_trace::entries().size(), 3u) << "only the latest are kept";
    EXPECT_EQ(call_trace::entries().back().sequence, last);
    EXPECT_GT(call_trace::dropped(), 0u);
    // The three kept are last - 2, last - 1 and last. The start number is exclusive, so two follow
    // it, a limit of 1 cuts that to one, and nothing follows last.
    EXPECT_EQ(call_trace::after(last - 2, 10).size(), 2u);
    EXPECT_EQ(call_trace::after(last - 2, 1).size(), 1u);
    EXPECT_TRUE(call_trace::after(last, 10).empty());
    // Clearing empties the entries but neither stops recording nor restarts the numbering, so the
    // kill's first entry is numbered above last.
    call_trace::clear();
    gauge.kill();
    ASSERT_FALSE(call_trace::entries().empty());
    EXPECT_GT(call_trace::entries().front().sequence, last) << "numbers never repeat";
}

}  // namespace
