#include "request_guard.h"

#include "message_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

namespace bench {
namespace {

using clock = std::chrono::steady_clock;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A header as quoted in a refusal: short, on one line, and valid UTF-8
// (bytes that are not shown as \xFF).
std::string quoted(const std::string& value)
{
    return "\"" + message_excerpt(value) + "\"";
}

bool changes_state(const std::string& method)
{
    return method != "GET" && method != "HEAD";
}

// A person who follows a link to the workbench from another page gets the
// page (its own scripts then talk to us as same-origin); nothing else from
// another site, framed or fetched, is answered.
bool top_level_visit(const httplib::Request& request)
{
    return !changes_state(request.method) && request.get_header_value("Sec-Fetch-Mode") == "navigate" &&
           request.get_header_value("Sec-Fetch-Dest") == "document" && request.path.rfind("/api/", 0) != 0;
}

}  // namespace

std::optional<std::string> request_refusal(const httplib::Request& request, int port)
{
    const std::string ours = "127.0.0.1:" + std::to_string(port) + " or localhost:" + std::to_string(port);
    if (request.get_header_value_count("Host") != 1) {
        return "expected one Host header naming this workbench (" + ours + ")";
    }
    const std::string host = lower(request.get_header_value("Host"));
    if (host != "127.0.0.1:" + std::to_string(port) && host != "localhost:" + std::to_string(port)) {
        return "Host " + quoted(request.get_header_value("Host")) + ": this workbench answers only requests for " + ours;
    }
    if (request.has_header("Origin")) {
        const std::string origin = lower(request.get_header_value("Origin"));
        if (request.get_header_value_count("Origin") != 1 ||
            (origin != "http://127.0.0.1:" + std::to_string(port) && origin != "http://localhost:" + std::to_string(port))) {
            return "Origin " + quoted(request.get_header_value("Origin")) +
                   ": this workbench answers only its own page (http://127.0.0.1:" + std::to_string(port) +
                   " or http://localhost:" + std::to_string(port) + ")";
        }
    }
    if (request.has_header("Sec-Fetch-Site")) {
        const std::string site = request.get_header_value("Sec-Fetch-Site");
        if (site != "same-origin" && site != "none" && !top_level_visit(request)) {
            return "a request from another page (Sec-Fetch-Site: " + quoted(site) +
                   "): this workbench answers only its own page";
        }
    }
    if (changes_state(request.method)) {
        const std::string type = request.get_header_value("Content-Type");
        if (lower(trimmed(type.substr(0, type.find(';')))) != "application/json") {
            return request.method + " " + request.path + ": expected Content-Type: application/json, got " +
                   (request.has_header("Content-Type") ? quoted(type) : std::string("none"));
        }
    }
    return std::nullopt;
}

namespace {

// Set by the guard when it refuses: the request's body, unread, would be
// taken for the next request, so the connection ends with the answer.
thread_local bool refused_here = false;

// The request line and headers together: far more than any browser sends.
constexpr size_t largest_request_head = 64 * 1024;

}  // namespace

// A connection's socket, read against the clock: each request has so long
// to start coming and so long to arrive once it has started, both cut short
// while the server is crowded or stopping. Otherwise as the library's own
// socket stream (a read buffer, writes waited for up to the write timeout).
class arriving_stream final : public httplib::Stream {
public:
    arriving_stream(socket_t socket, const guarded_server& server) : socket_(socket), server_(server) {}

    // Each request on the connection starts its clocks afresh.
    void next_request()
    {
        waiting_since_ = clock::now();
        first_byte_.reset();
        head_bytes_ = 0;
        head_ended_ = false;
        line_end_ = 0;
        if (buffered_ > offset_) {
            first_byte_ = waiting_since_;
        }
    }

    bool is_readable() const override { return readable(); }

    bool is_writable() const override
    {
        return httplib::detail::select_write(socket_, server_.write_timeout_sec_, server_.write_timeout_usec_) > 0 &&
               httplib::detail::is_socket_alive(socket_);
    }

    ssize_t read(char* bytes, size_t size) override
    {
        if (offset_ == buffered_) {
            if (!readable()) {
                return -1;
            }
            ssize_t got = httplib::detail::read_socket(socket_, buffer_.data(), buffer_.size(), CPPHTTPLIB_RECV_FLAGS);
            if (got <= 0) {
                return got;
            }
            if (!first_byte_) {
                first_byte_ = clock::now();
            }
            offset_ = 0;
            buffered_ = static_cast<size_t>(got);
        }
        size_t given = std::min(size, buffered_ - offset_);
        if (!head_ended_ && !count_head(buffer_.data() + offset_, given)) {
            return -1;
        }
        std::copy_n(buffer_.data() + offset_, given, bytes);
        offset_ += given;
        return static_cast<ssize_t>(given);
    }

    ssize_t write(const char* bytes, size_t size) override
    {
        if (!is_writable()) {
            return -1;
        }
#if defined(_WIN32)
        size = std::min<size_t>(size, 1u << 30);
#endif
        return httplib::detail::send_socket(socket_, bytes, size, CPPHTTPLIB_SEND_FLAGS);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        httplib::detail::get_remote_ip_and_port(socket_, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        httplib::detail::get_local_ip_and_port(socket_, ip, port);
    }

    socket_t socket() const override { return socket_; }

private:
    // Waits in short slices, so that a server grown crowded or stopping
    // is seen within one.
    bool readable() const
    {
        constexpr auto slice = std::chrono::milliseconds(50);
        while (server_.is_running()) {
            bool crowded = server_.crowded();
            auto since = first_byte_ ? *first_byte_ : waiting_since_;
            auto allowed = crowded ? server_.limits_.crowded : first_byte_ ? server_.limits_.request : server_.limits_.idle;
            auto left = since + allowed - clock::now();
            if (left <= clock::duration::zero()) {
                return false;
            }
            auto wait = std::chrono::duration_cast<std::chrono::microseconds>(std::min<clock::duration>(left, slice));
            ssize_t ready = httplib::detail::select_read(socket_, 0, static_cast<time_t>(wait.count()));
            if (ready != 0) {
                return ready > 0;
            }
        }
        return false;
    }

    // The request line and headers end at the first empty line; until then
    // every byte counts against the largest head (the library bounds each
    // line only after it has read it whole, and the number of lines not at all).
    bool count_head(const char* bytes, size_t size)
    {
        for (size_t i = 0; i < size && !head_ended_; ++i) {
            if (++head_bytes_ > largest_request_head) {
                return false;
            }
            char c = bytes[i];
            line_end_ = (c == '\r') ? (line_end_ == 2 ? 3 : 1) : (c == '\n' && (line_end_ == 1 || line_end_ == 3)) ? line_end_ + 1 : 0;
            head_ended_ = line_end_ == 4;
        }
        return true;
    }

    socket_t socket_;
    const guarded_server& server_;
    size_t head_bytes_ = 0;
    bool head_ended_ = false;
    int line_end_ = 0;  // how much of "\r\n\r\n" the head ends with
    clock::time_point waiting_since_ = clock::now();
    std::optional<clock::time_point> first_byte_;
    std::vector<char> buffer_ = std::vector<char>(4096);
    size_t offset_ = 0;
    size_t buffered_ = 0;
};

guarded_server::guarded_server(size_t workers, arrival_limits limits) : workers_(workers), limits_(limits)
{
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        std::optional<std::string> refusal = request_refusal(request, port_);
        if (!refusal) {
            return HandlerResponse::Unhandled;
        }
        refused_here = true;
        response.status = 403;
        response.set_header("Connection", "close");
        response.set_content(nlohmann::json{{"error", *refusal}}.dump(), "application/json");
        return HandlerResponse::Handled;
    });
}

int guarded_server::bind_loopback(int port)
{
    int bound = port;
    if (port == 0) {
        bound = bind_to_any_port("127.0.0.1");
    } else if (!bind_to_port("127.0.0.1", port)) {
        bound = -1;
    }
    port_ = bound > 0 ? bound : -1;
    return port_;
}

bool guarded_server::process_and_close_socket(socket_t socket)
{
    ++busy_;
    {
        arriving_stream stream(socket, *this);
        for (size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
            stream.next_request();
            refused_here = false;
            bool closed = false;
            if (!process_request(stream, left == 1, closed, nullptr) || closed || refused_here) {
                break;
            }
        }
    }
    httplib::detail::shutdown_socket(socket);
    httplib::detail::close_socket(socket);
    --busy_;
    return true;
}

}  // namespace bench
