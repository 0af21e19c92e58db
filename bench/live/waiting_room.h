#pragma once

// Requests that wait for a change: a waiter asks whether what it waits for
// is already there before it sleeps, so a change published just before it
// came in is seen at once, and every change wakes every waiter. All of it
// under the caller's lock, the one that guards what the waiters look at.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace bench {

class waiting_room {
public:
    // Returns once `ready()` holds (true), or when the room is closed or the
    // time is up (then what `ready()` says). `lock` holds the caller's mutex.
    template <typename Ready>
    bool wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds longest, Ready ready)
    {
        ++waiting_;
        bool seen = woken_.wait_for(lock, longest, [&] { return closed_ || ready(); });
        --waiting_;
        return seen && ready();
    }

    // After a change, with the caller's lock held.
    void changed() { woken_.notify_all(); }

    // Every waiter returns now and every later one at once. Lock held.
    void close()
    {
        closed_ = true;
        woken_.notify_all();
    }

    bool closed() const { return closed_; }
    // How many are inside wait() now: read under the lock.
    size_t waiting() const { return waiting_; }

private:
    std::condition_variable woken_;
    size_t waiting_ = 0;
    bool closed_ = false;
};

}  // namespace bench
