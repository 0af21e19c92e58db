// The live workbench's frame requests wait in a waiting_room. These cases
// order the waiter and the change by hand (under the lock, and by the
// room's count of waiters), so they hold on a machine of any speed: a
// waiter that comes after the change must not sleep at all, and one asleep
// must be woken by the change. A lost wake-up shows as `false` once the
// long bound is out, not as a slow pass.
#include "waiting_room.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far beyond any wait that succeeds: a lost wake-up ends the case as a failure.
constexpr auto long_bound = std::chrono::milliseconds(60s);

struct published_serial {
    std::mutex mutex;
    bench::waiting_room room;
    uint64_t serial = 0;

    void publish()
    {
        std::lock_guard lock(mutex);
        ++serial;
        room.changed();
    }

    // Waits, in another thread, for a serial past `after`.
    std::future<bool> waiter(uint64_t after, std::chrono::milliseconds longest)
    {
        return std::async(std::launch::async, [this, after, longest] {
            std::unique_lock lock(mutex);
            return room.wait(lock, longest, [&] { return serial > after; });
        });
    }

    // Returns once `count` waiters are asleep in the room: each let the lock
    // go inside its wait, so a change made from here on must reach them.
    void until_waiting(size_t count)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (room.waiting() == count) {
                    return;
                }
            }
            std::this_thread::yield();
        }
    }
};

TEST(waiting_room, a_waiter_that_comes_after_the_change_sees_it_without_sleeping)
{
    published_serial state;
    state.publish();
    state.publish();
    // No time to sleep at all: only a look before sleeping can see it.
    std::unique_lock lock(state.mutex);
    EXPECT_TRUE(state.room.wait(lock, 0ms, [&] { return state.serial > 1; }));
    EXPECT_EQ(state.room.waiting(), 0u);
}

TEST(waiting_room, a_change_wakes_every_waiter_asleep)
{
    published_serial state;
    std::future<bool> first = state.waiter(0, long_bound);
    std::future<bool> second = state.waiter(0, long_bound);
    state.until_waiting(2);
    state.publish();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

TEST(waiting_room, closing_lets_every_waiter_go_and_later_ones_return_at_once)
{
    published_serial state;
    std::future<bool> waiter = state.waiter(5, long_bound);
    state.until_waiting(1);
    {
        std::lock_guard lock(state.mutex);
        state.room.close();
    }
    EXPECT_FALSE(waiter.get());
    std::unique_lock lock(state.mutex);
    EXPECT_FALSE(state.room.wait(lock, long_bound, [] { return false; }));
}

TEST(waiting_room, a_waiter_whose_time_is_up_says_what_it_sees)
{
    published_serial state;
    std::unique_lock lock(state.mutex);
    EXPECT_FALSE(state.room.wait(lock, 1ms, [&] { return state.serial > 0; }));
}

}  // namespace
