#include "picture_writer.h"

#include "bench_error.h"
#include "png_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace bench {

void write_file_once(const std::filesystem::path& file, const uint8_t* data, size_t size)
{
#if defined(_WIN32)
    std::FILE* out = _wfopen(file.c_str(), L"wb");
#else
    std::FILE* out = std::fopen(file.c_str(), "wb");
#endif
    if (out == nullptr) {
        throw bench_error(file.generic_string() + ": cannot be written");
    }
    // Unbuffered: the one write below goes to the system as it is.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const bool written = std::fwrite(data, 1, size, out) == size;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw bench_error(file.generic_string() + ": cannot be written (the disk may be full)");
    }
}

namespace {

// The cores this process may run on (taskset, a job's affinity), which may
// be fewer than the machine has: more encoders than that only hold more
// buffers.
unsigned usable_cores()
{
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        cores = std::min(cores, static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process))));
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        cores = std::min(cores, static_cast<unsigned>(CPU_COUNT(&set)));
    }
#endif
    return cores;
}

// An encoder keeps buffers the size of the largest picture it encoded; past
// this, they go back after the picture, so that a sheet's megabytes are held
// only while it is encoded.
constexpr uint64_t kept_encoder_bytes = 4ull << 20;

}  // namespace

picture_writer::picture_writer(unsigned threads)
{
    if (threads == 0) {
        threads = usable_cores();
    }
    capacity_ = 2 * static_cast<size_t>(threads);
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

picture_writer::~picture_writer()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void picture_writer::write(render::picture picture, std::filesystem::path file)
{
    // At most this many bytes of pixels wait or are encoded at once, unless
    // one picture alone is larger.
    constexpr uint64_t most_pixel_bytes = 64ull << 20;
    const uint64_t bytes = static_cast<uint64_t>(picture.pixels.size()) * sizeof(uint32_t);
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] {
        return jobs_.size() < capacity_ && (pixel_bytes_ == 0 || pixel_bytes_ + bytes <= most_pixel_bytes);
    });
    pixel_bytes_ += bytes;
    jobs_.push_back({std::move(picture), std::move(file), bytes});
    lock.unlock();
    queued_.notify_one();
}

void picture_writer::finish()
{
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    if (!first_error_.empty()) {
        throw bench_error(first_error_);
    }
}

uint64_t picture_writer::bytes_written() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

void picture_writer::work()
{
    auto encoder = std::make_unique<png_encoder>();
    for (;;) {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        job next = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        const bool skip = !first_error_.empty();
        lock.unlock();
        taken_.notify_all();

        std::string error;
        size_t size = 0;
        if (!skip) {
            try {
                std::span<const uint8_t> bytes;
                try {
                    bytes = encoder->encode(next.picture);
                } catch (const std::exception& failure) {
                    throw bench_error(next.file.generic_string() + ": " + failure.what());
                }
                write_file_once(next.file, bytes.data(), bytes.size());
                size = bytes.size();
            } catch (const std::exception& failure) {
                error = failure.what();
            }
        }
        // The picture's memory goes back before the lock is taken again.
        const uint64_t done_bytes = next.bytes;
        next = job{};
        if (done_bytes > kept_encoder_bytes) {
            encoder = std::make_unique<png_encoder>();
        }

        lock.lock();
        --busy_;
        pixel_bytes_ -= done_bytes;
        bytes_ += size;
        if (!error.empty() && first_error_.empty()) {
            first_error_ = error;
        }
        lock.unlock();
        taken_.notify_all();
    }
}

}  // namespace bench
