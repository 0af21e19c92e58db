// The sound library binding in its situations: absent, present from the
// start, appearing while the gauge runs, and gone after a kill.
#include "test_support.h"

using namespace test_support;

namespace {

class sound_binding : public host_test, public ::testing::WithParamInterface<std::string> {
protected:
    static gauge_sound_ledger_record ledger() { return standin::panel_host::sound_ledger(); }
    std::filesystem::path file() const
    {
        // The probe is a test fixture and is found in a different place from the built gauges.
        return GetParam() == "frame_probe" ? fixture_file(GetParam()) : module_file(GetParam());
    }
};

TEST_P(sound_binding, absent_library_is_tolerated_and_never_called)
{
    standin::gauge_module module(file());
    standin::gauge_instance gauge(module);
    gauge.install();
    gauge.initialize();
    // Several rounds are run so that an update which looks for the library again, and again finds
    // nothing, is covered as well.
    for (int i = 0; i < 3; ++i) {
        gauge.update();
        gauge.draw();
    }
    gauge.kill();
    EXPECT_EQ(ledger().attach_count, 0);
    EXPECT_EQ(ledger().terminate_calls, 0);
}

TEST_P(sound_binding, present_library_is_terminated_once_and_released_at_kill)
{
    scratch.place_sound_library();
    standin::gauge_module module(file());
    standin::gauge_instance gauge(module);
    gauge.install();
    gauge.initialize();
    // The library is loaded during install or initialize, before any update has run.
    EXPECT_EQ(ledger().attach_count, 1);
    for (int i = 0; i < 3; ++i) {
        gauge.update();
        gauge.draw();
    }
    EXPECT_EQ(ledger().attach_count, 1) << "updates find the loaded library without loading it again";
    EXPECT_EQ(ledger().terminate_calls, 0);
    gauge.kill();
    EXPECT_EQ(ledger().terminate_calls, 1);
    // The system unloads a library only when its last reference is released. A reference taken
    // twice and given back once would leave this count at 0.
    EXPECT_EQ(ledger().detach_count, 1) << "the kill releases the only reference";
    EXPECT_EQ(ledger().play_calls, 0);
    EXPECT_EQ(ledger().stop_calls, 0);
}

TEST_P(sound_binding, library_appearing_while_running_is_picked_up_at_the_next_update)
{
    standin::gauge_module module(file());
    standin::gauge_instance gauge(module);
    gauge.install();
    gauge.initialize();
    // This update runs while the file is still missing, so the failed search must not stop later
    // updates from trying again.
    gauge.update();
    EXPECT_EQ(ledger().attach_count, 0);
    scratch.place_sound_library();
    gauge.update();
    EXPECT_EQ(ledger().attach_count, 1);
    gauge.update();
    gauge.kill();
    // A library found late must be torn down in the same way as one that was there from the start.
    EXPECT_EQ(ledger().terminate_calls, 1);
    EXPECT_EQ(ledger().detach_count, 1);
}

TEST_P(sound_binding, nothing_is_resolved_from_a_released_handle)
{
    scratch.place_sound_library();
    standin::gauge_module module(file());
    {
        standin::gauge_instance gauge(module);
        gauge.install();
        gauge.initialize();
        gauge.kill();
    }
    // With the file gone, the second gauge cannot load the library afresh. Anything it still
    // called would have to come from the handle that the first kill released.
    scratch.remove_sound_library();
    standin::gauge_instance again(module);
    again.install();
    again.initialize();
    again.update();
    again.kill();
    // A second kill in a row must find nothing left to terminate or release.
    again.kill();
    // All three counts date from the first gauge and must not have moved since.
    EXPECT_EQ(ledger().terminate_calls, 1);
    EXPECT_EQ(ledger().attach_count, 1);
    EXPECT_EQ(ledger().detach_count, 1);
}

TEST_P(sound_binding, kill_without_initialise_binds_terminates_and_releases)
{
    scratch.place_sound_library();
    standin::gauge_module module(file());
    standin::gauge_instance gauge(module);
    // Neither install nor initialize has run, so the kill itself has to load the library before it
    // can terminate and release it.
    gauge.kill();
    EXPECT_EQ(ledger().attach_count, 1);
    EXPECT_EQ(ledger().terminate_calls, 1);
    EXPECT_EQ(ledger().detach_count, 1);
}

// The probe goes first and is always present, so these tests have at least one case even when no
// gauge has been built.
std::vector<std::string> probe_and_every_module()
{
    std::vector<std::string> names = {"frame_probe"};
    for (const auto& name : built_gauges()) {
        names.push_back(name);
    }
    return names;
}

// Names from this list become test names, and file() also decides by them where to look.
INSTANTIATE_TEST_SUITE_P(built, sound_binding, ::testing::ValuesIn(probe_and_every_module()),
                         [](const auto& test_info) { return test_info.param; });

}  // namespace
