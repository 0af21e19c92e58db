#pragma once

// What the live workbench answers, and from whom. It listens on the user's
// machine, where every page their browser opens can reach it, so every
// request passes one guard before any route sees it:
// - Host must name the workbench (127.0.0.1:PORT or localhost:PORT), so a
//   page on a name that resolves to us (DNS rebinding) is refused;
// - a request a browser marks as coming from elsewhere (Origin, or
//   Sec-Fetch-Site) is refused, except a person following a link to the page;
// - a request that may change something (any method but GET and HEAD) needs
//   Content-Type: application/json, which no page of another origin can send
//   without our leave, and which we never give.
// And every connection gets a bounded time for its request to arrive, the
// shorter the fewer workers are free, so that slow senders cannot hold them all.
//
// Routes are added to the guarded_server as to any httplib::Server; the guard
// comes first for all of them. Do not replace its pre-routing handler.

// Room for the connections clients open at once: with the library's five,
// a burst of them overflows the queue of connections not yet accepted, and
// the system drops the rest, which try again a second later, then two more.
#define CPPHTTPLIB_LISTEN_BACKLOG 128
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace bench {

// Why a request is refused (one line), or nothing when it may be answered.
// `port`: the one the workbench listens on.
std::optional<std::string> request_refusal(const httplib::Request& request, int port);

struct arrival_limits {
    // Waiting for the first byte of a request, on a new connection or
    // between requests on one kept open.
    std::chrono::milliseconds idle{5000};
    // From its first byte to its last (request line, headers and body).
    std::chrono::milliseconds request{10000};
    // Both, while few workers are free: then a slow sender yields its worker.
    std::chrono::milliseconds crowded{1000};
};

class guarded_server : public httplib::Server {
public:
    // `workers`: connections served at once (each holds one worker while it
    // stays open); crowded is when a quarter or fewer of them are free.
    explicit guarded_server(size_t workers, arrival_limits limits = {});

    // Binds 127.0.0.1:port (0: any free one); the port bound, or -1.
    int bind_loopback(int port);
    int port() const { return port_; }

private:
    bool process_and_close_socket(socket_t socket) override;
    friend class arriving_stream;
    bool crowded() const { return busy_ * 4 >= workers_ * 3; }

    size_t workers_;
    arrival_limits limits_;
    std::atomic<int> port_{-1};
    std::atomic<size_t> busy_{0};
};

}  // namespace bench
