// gauge-bench serve: the live workbench. One live_panel behind a lock,
// served on the loopback interface: the page and its scripts from the
// program itself, the control protocol under /api/, a ticker that flies the
// panel at its rate while it plays, and a clean end on Ctrl+C or
// POST /api/quit (gauges killed in panel order, modules unloaded).

#include "serve_command.h"

#include "bench_error.h"
#include "platform.h"
#include "bench_web_files.h"
#include "live_panel.h"
#include "scenario.h"
#include "input_limits.h"
#include "live_protocol.h"
#include "live_stream.h"
#include "message_text.h"
#include "program_paths.h"
#include "target_layout.h"
#include "text_file.h"
#include "waiting_room.h"

#include "request_guard.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

namespace bench {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::atomic<bool> interrupted{false};

void catch_interrupts()
{
    platform::catch_interrupts(interrupted);
}

// Bound to 127.0.0.1 alone, and refused when another program holds the
// port (the library's default would share it on Linux and take it on Windows).
void exclusive_port(socket_t socket)
{
    int yes = 1;
#if defined(_WIN32)
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

fs::path sound_stand_in()
{
    const fs::path name = standin::sound_library_file_name();
    // Beside the program (dist/bench/), or in the build tree's sound folder.
    for (const fs::path& candidate : {program_folder() / name, program_folder().parent_path() / "sound" / name}) {
        if (fs::exists(candidate)) {
            return fs::absolute(candidate);
        }
    }
    return {};
}

std::string content_type_of(const std::string& name)
{
    auto ends_with = [&](const char* suffix) {
        std::string s(suffix);
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (ends_with(".html")) return "text/html; charset=utf-8";
    if (ends_with(".js")) return "text/javascript; charset=utf-8";
    if (ends_with(".css")) return "text/css; charset=utf-8";
    return "text/plain; charset=utf-8";
}

std::multimap<std::string, std::string> query_of(const httplib::Request& request)
{
    return {request.params.begin(), request.params.end()};
}

uint64_t after_of(const httplib::Request& request)
{
    if (!request.has_param("after")) {
        return 0;
    }
    const std::string text = request.get_param_value("after");
    uint64_t after = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), after);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw protocol_error(400, "?after=" + text + ": expected the serial of a state already seen (a whole number)");
    }
    return after;
}

// One line, of bounded length, and valid UTF-8 whatever the request held.
void answer_error(httplib::Response& response, int status, const std::string& message)
{
    response.status = status;
    response.set_content(json{{"error", message_excerpt(message, 2000)}}.dump(), "application/json");
}

// A worker serves one connection for as long as it stays open, also while
// it sits idle between requests and while its request waits for a frame:
// enough of them that the connections of a few pages and scripts never take
// them all (the library's default is one a core, at least eight).
constexpr size_t connection_workers = 64;

// Pages streaming frames at once: each keeps a copy of every picture it was sent.
constexpr int most_streams = 16;
// An idle stream says it is there this often, so that a page that went away
// is noticed and its worker freed.
constexpr std::chrono::seconds stream_heartbeat{5};
// The draw clock's fastest pace: a display's frames.
constexpr auto shortest_draw_period = std::chrono::microseconds(1000000 / 60);

// The ticker's longest wait for a frame: the slowest rate the page offers.
constexpr double slowest_rate = 0.1;
constexpr double fastest_rate = 1000;

// How long a seek holds the panel before it lets other requests in.
constexpr auto longest_hold = std::chrono::milliseconds(50);

class live_server {
public:
    live_server(live_panel& panel) : panel_(panel) {}

    void run(int port)
    {
        server_.set_socket_options(exclusive_port);
        // Headers and body go out as they are written: held back for the
        // peer's acknowledgement, each answer would wait for its delayed one.
        server_.set_tcp_nodelay(true);
        server_.set_payload_max_length(largest_request_body);
        server_.set_keep_alive_max_count(1000);
        routes();
        panel_.set_pause_point(longest_hold, [this] { let_others_in(); });
        int bound = server_.bind_loopback(port);
        if (bound <= 0) {
            throw bench_error("serve: cannot listen on 127.0.0.1 port " + std::to_string(port) +
                              ": it is in use (or not ours to use); choose another with --port N, or --port 0 for a "
                              "free one");
        }
        std::cout << "gauge-bench serve: http://127.0.0.1:" << bound << "/" << std::endl;
        std::thread ticker([this] { tick_while_playing(); });
        std::thread drawer([this] { draw_when_wanted(); });
        std::thread reloader([this] { reload_rebuilt_modules(); });
        std::thread watcher([this] { stop_when_asked(); });
        server_.listen_after_bind();
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
            waiting_.close();
        }
        ticker.join();
        drawer.join();
        reloader.join();
        watcher.join();
    }

private:
    void routes()
    {
        server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/live/index.html");
        });
        server_.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
        server_.Get(R"(/((live|uplot)/[A-Za-z0-9_.\-]+))", [](const httplib::Request& request, httplib::Response& response) {
            const embedded_file* file = bench_web_files.find(request.matches[1].str());
            if (file == nullptr) {
                answer_error(response, 404, request.path + ": no such file");
                return;
            }
            response.set_content(std::string(file->bytes), content_type_of(std::string(file->name)).c_str());
        });
        server_.Get("/api/frame", [this](const httplib::Request& request, httplib::Response& response) {
            guarded(response, [&] {
                uint64_t after = after_of(request);
                std::unique_lock lock(mutex_);
                if (after > panel_.serial()) {
                    after = 0;  // a serial this workbench never gave (an earlier one's): everything
                }
                waiting_.wait(lock, std::chrono::seconds(10), [&] { return panel_.serial() > after; });
                response.set_content(frame_bundle(panel_, after), "application/octet-stream");
            });
        });
        server_.Get("/api/stream", [this](const httplib::Request&, httplib::Response& response) {
            stream_frames(response);
        });
        server_.Post("/api/quit", [this](const httplib::Request& request, httplib::Response& response) {
            guarded(response, [&] {
                json body = parse_body(request.body.empty() ? "{}" : request.body, "the body of /api/quit");
                if (!body.is_object() || !body.empty()) {
                    throw protocol_error(400, "the body of /api/quit: expected {}, got " + body.dump().substr(0, 80));
                }
                response.set_content(json{{"quitting", true}}.dump(), "application/json");
                interrupted = true;
            });
        });
        auto api = [this](const httplib::Request& request, httplib::Response& response) {
            guarded(response, [&] {
                std::lock_guard lock(mutex_);
                if (request.method != "GET") {
                    ++operations_;
                }
                protocol_answer answer = handle_request(panel_, request.method, request.path, request.body, query_of(request));
                response.set_content(answer.body, answer.content_type.c_str());
                draw_if_due();
                waiting_.changed();
            });
        };
        server_.Get(R"(/api/.*)", api);
        server_.Post(R"(/api/.*)", api);
        server_.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
            if (response.body.empty()) {
                answer_error(response, response.status, request.method + " " + request.path + ": refused (status " +
                                                            std::to_string(response.status) + ")");
            }
        });
    }

    template <typename Work>
    void guarded(httplib::Response& response, Work work)
    {
        try {
            work();
        } catch (const protocol_error& error) {
            answer_error(response, error.status, error.what());
        } catch (const std::exception& error) {
            // A fault in the panel itself (a module's, or ours): said, not hidden.
            answer_error(response, 500, error.what());
        }
    }

    // Frames for one page over one long-lived chunked response: the first
    // at once, then one whenever the panel changed since the one before.
    // A page slower than the panel gets the panel as it is when it reads
    // again: the changes between are folded into one frame.
    void stream_frames(httplib::Response& response)
    {
        {
            std::lock_guard lock(mutex_);
            if (streams_ >= most_streams) {
                answer_error(response, 503, "/api/stream: " + std::to_string(most_streams) +
                                                " pages are streaming already; close one and load the page again");
                return;
            }
            ++streams_;
        }
        auto stream = std::make_shared<frame_stream>();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider(
            "application/octet-stream",
            [this, stream](size_t, httplib::DataSink& sink) {
                std::string frame;
                {
                    std::unique_lock lock(mutex_);
                    bool changed = waiting_.wait(lock, stream_heartbeat, [&] {
                        return stream->serial() == 0 || panel_.serial() > stream->serial();
                    });
                    if (quitting_) {
                        sink.done();
                        return true;
                    }
                    if (changed) {
                        try {
                            frame = stream->next_frame(panel_);
                        } catch (const std::exception& error) {
                            std::fprintf(stderr, "gauge-bench serve: a page's stream ended: %s\n", error.what());
                            return false;
                        }
                    } else {
                        frame.assign(4, '\0');  // a heartbeat
                    }
                }
                return sink.write(frame.data(), frame.size());
            },
            [this](bool) {
                std::lock_guard lock(mutex_);
                --streams_;
            });
    }

    // The host's second clock: a change by hand while playing is drawn at
    // once, or as soon as a display's frame has passed since the last draw.
    void draw_when_wanted()
    {
        while (!quitting_) {
            std::unique_lock lock(mutex_);
            auto wanted = [&] { return panel_.playing() && panel_.draw_wanted() && held_aside_ == 0; };
            waiting_.wait(lock, std::chrono::seconds(1), wanted);
            if (quitting_ || !wanted()) {
                continue;
            }
            auto at = last_draw_ + shortest_draw_period;
            if (std::chrono::steady_clock::now() < at) {
                lock.unlock();
                std::this_thread::sleep_until(at);
                lock.lock();
            }
            draw_between_updates();
            waiting_.changed();
        }
    }

    // A change by hand whose display frame has come is drawn with the
    // request that made it, before any page is told of the change: one
    // frame to the page instead of two. Lock held.
    void draw_if_due()
    {
        if (panel_.playing() && panel_.draw_wanted() && held_aside_ == 0 &&
            std::chrono::steady_clock::now() >= last_draw_ + shortest_draw_period) {
            draw_between_updates();
        }
    }

    // Lock held.
    void draw_between_updates()
    {
        try {
            panel_.draw_between_updates();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "gauge-bench serve: stopped playing: %s\n", error.what());
            panel_.pause();
        }
        last_draw_ = std::chrono::steady_clock::now();
    }

    // The module files looked at twice a second; one rebuilt is
    // reloaded (or refused) between two frames.
    void reload_rebuilt_modules()
    {
        while (!quitting_) {
            {
                std::unique_lock lock(mutex_);
                try {
                    if (panel_.reload_changed_modules()) {
                        waiting_.changed();
                    }
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "gauge-bench serve: reloading a module: %s\n", error.what());
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }

    // One frame each period while the panel plays. Every wait ends at
    // once on a change (a new rate, a pause, quitting), so that a slow rate
    // never holds up a faster one or the end.
    void tick_while_playing()
    {
        using clock = std::chrono::steady_clock;
        clock::time_point last;  // when the last frame was due
        bool resumed = true;     // the first frame after a pause comes at once
        std::unique_lock lock(mutex_);
        while (!quitting_) {
            if (!panel_.playing() || held_aside_ > 0) {
                waiting_.wait(lock, std::chrono::milliseconds(50), [&] { return panel_.playing() && held_aside_ == 0; });
                resumed = true;
                continue;
            }
            auto now = clock::now();
            auto due = resumed ? now : last + frame_period();
            if (now < due) {
                uint64_t seen = panel_.serial();
                waiting_.wait(lock, std::chrono::ceil<std::chrono::milliseconds>(due - now),
                              [&] { return panel_.serial() != seen; });
                continue;
            }
            try {
                panel_.tick();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "gauge-bench serve: stopped playing: %s\n", error.what());
                panel_.pause();
            }
            waiting_.changed();
            last = now - due > frame_period() ? now : due;  // late: no burst to catch up
            resumed = false;
        }
    }

    // The rate as the clock can hold it (a scenario may ask for less than
    // the page offers).
    std::chrono::steady_clock::duration frame_period() const
    {
        double rate = panel_.rate();
        rate = rate >= slowest_rate ? std::min(rate, fastest_rate) : slowest_rate;
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / rate));
    }

    // Called by the panel, lock held, between the frames of long work: the
    // lock is let go for a moment so that other requests are answered (the
    // panel stands at a whole frame). The work goes on unless another request
    // changed the panel meanwhile, or the workbench is stopping.
    void let_others_in()
    {
        uint64_t seen = operations_;
        ++held_aside_;
        waiting_.changed();
        mutex_.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mutex_.lock();
        --held_aside_;
        if (quitting_) {
            throw protocol_error(503, "stopped part way: the workbench is stopping");
        }
        if (operations_ != seen) {
            throw protocol_error(409, "stopped part way (the panel stands at the frame it reached): another request "
                                      "changed the panel meanwhile");
        }
    }

    void stop_when_asked()
    {
        while (!quitting_) {
            if (interrupted && server_.is_running()) {
                // Waiting requests answer at once, so that the server's
                // workers end with it.
                {
                    std::lock_guard lock(mutex_);
                    quitting_ = true;
                    waiting_.close();
                }
                server_.stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    live_panel& panel_;
    guarded_server server_{connection_workers};
    std::mutex mutex_;
    uint64_t operations_ = 0;  // requests that may change the panel, so far (under the lock)
    int held_aside_ = 0;       // long work letting others in: the ticker waits (under the lock)
    waiting_room waiting_;  // the frame requests, and the ticker while paused
    std::atomic<bool> quitting_{false};
    int streams_ = 0;
    std::chrono::steady_clock::time_point last_draw_{};  // of the draw clock
};

}  // namespace

void report_placeholders(const live_panel& panel)
{
    for (const std::string& note : panel.session().notes()) {
        std::cerr << "gauge-bench: note: " << with_paths_shown(note) << "\n";
    }
    if (!panel.session().placeholders().empty()) {
        std::cout << panel.session().placeholder_summary() << std::endl;
    }
}

int serve_command(const serve_options& options)
{
    if (options.port < 0 || options.port > 65535) {
        throw bench_error("--port " + std::to_string(options.port) + ": expected a port from 1 to 65535, or 0 for a free one");
    }
    if (!options.target.empty() && !options.panel.empty()) {
        throw bench_error("serve: expected a TARGET or --panel FILE, not both");
    }
    // Paths made whole first: the workbench works in a folder of its own.
    std::string target = options.panel.empty() ? options.target : options.panel;
    panel_layout layout = resolved_target_layout(target);
    const fs::path panel_file = ends_with_folded(target, ".cfg") ? fs::absolute(target) : fs::path();
    fs::path gauges = options.gauges_folder.empty() ? default_gauges_folder() : fs::absolute(options.gauges_folder);
    std::string scenario_text;
    if (!options.scenario.empty()) {
        scenario_text = read_text_file(options.scenario, "scenario", limits::scenario_file_bytes);
    }
    // The default rules stay at hand behind the page's switch when none are wanted.
    std::optional<responses> rules = responses_named(options.responses);
    const bool answering = rules && rules->label != "none";
    if (!answering) {
        rules = default_responses();
    }
    catch_interrupts();
    sound_library_switch sound(sound_stand_in());
    {
        live_panel panel(std::move(layout), gauges, sound, picture_drawing::when_shown_changes,
                         {.strict = options.strict || panel_file.empty(), .skip = options.skip});
        // The layout editor saves the panel file it was given, and only that.
        if (!panel_file.empty() || target.empty()) {
            panel.open_layout_file(panel_file);  // empty: the built-in panel
        }
        report_placeholders(panel);
        panel.set_responses(std::move(rules), answering);
        if (!options.scenario.empty()) {
            panel.load_scenario(scenario_text, options.scenario);
        } else {
            // The first view: the default scenario's first frame, not every value at 0.
            panel.start_with(default_scenario().values_at(0));
            panel.play(std::nullopt);
        }
        live_server server(panel);
        server.run(options.port);
    }
    std::cout << "gauge-bench serve: stopped" << std::endl;
    return 0;
}

}  // namespace bench
