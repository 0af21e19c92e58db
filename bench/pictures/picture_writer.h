#pragma once

// Pictures encoded and written on every core while the scenario is flown.
// Each worker owns a png_encoder, so the workers share nothing but the queue;
// each file is written with one write, straight to its final name inside the
// report's unfinished folder (the folder itself is moved into place once).

#include "gauge_renderer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class picture_writer {
public:
    // `threads` 0: one per core.
    explicit picture_writer(unsigned threads = 0);
    ~picture_writer();  // waits for what was queued; drops errors (call finish for them)
    picture_writer(const picture_writer&) = delete;
    picture_writer& operator=(const picture_writer&) = delete;

    // Queues the picture; waits while the queue is full (by count, or by the
    // pixels queued and being encoded: a sheet is megabytes, and on two
    // cores a long run makes them faster than they are written), so that
    // pictures never pile up in memory.
    void write(render::picture picture, std::filesystem::path file);

    // Waits for every queued picture; throws bench_error naming the first
    // file that could not be written.
    void finish();

    unsigned threads() const { return static_cast<unsigned>(workers_.size()); }
    uint64_t bytes_written() const;

private:
    struct job {
        render::picture picture;
        std::filesystem::path file;
        uint64_t bytes = 0;
    };
    void work();

    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable taken_;
    std::deque<job> jobs_;
    size_t busy_ = 0;
    size_t capacity_ = 0;
    uint64_t pixel_bytes_ = 0;  // of the pictures queued or being encoded
    bool closing_ = false;
    std::string first_error_;
    uint64_t bytes_ = 0;
    std::vector<std::thread> workers_;
};

// Writes bytes to a file in one write. Throws bench_error naming the file.
void write_file_once(const std::filesystem::path& file, const uint8_t* data, size_t size);

}  // namespace bench
