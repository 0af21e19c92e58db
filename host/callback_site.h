#pragma once

#include <cstdint>

namespace standin {

// Which of a module's callbacks the host is calling right now, for a fault
// handler to name the one that faulted. Plain values with static texts, so
// that a signal handler can read them.
struct callback_site {
    const char* callback = nullptr;  // "needle callback", "service callback", ...; null: none
    int32_t element = -1;            // index in the element chain
    int32_t area = -1;               // mouse area number, from 1
    int32_t service = -1;            // service id
};

// Where the site is kept: the host's own variable, or memory another process
// reads should this one end without a word (the bench's watcher).
inline callback_site own_callback_site;
inline callback_site* callback_site_store = &own_callback_site;
inline callback_site& current_callback_site() { return *callback_site_store; }

// Names the callback about to be called, and restores what was named before.
class callback_site_scope {
public:
    explicit callback_site_scope(const callback_site& site) : previous_(current_callback_site())
    {
        current_callback_site() = site;
    }
    ~callback_site_scope() { current_callback_site() = previous_; }
    callback_site_scope(const callback_site_scope&) = delete;
    callback_site_scope& operator=(const callback_site_scope&) = delete;

private:
    callback_site previous_;
};

}  // namespace standin
