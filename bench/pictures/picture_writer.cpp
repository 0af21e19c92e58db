#include "picture_writer.h"

#include "bench_error.h"
#include "png_encoder.h"

#include <algorithm>
#include <cstdio>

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

picture_writer::picture_writer(unsigned threads)
{
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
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
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [this] { return jobs_.size() < capacity_; });
    jobs_.push_back({std::move(picture), std::move(file)});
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
    png_encoder encoder;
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
                    bytes = encoder.encode(next.picture);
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
        next = job{};

        lock.lock();
        --busy_;
        bytes_ += size;
        if (!error.empty() && first_error_.empty()) {
            first_error_ = error;
        }
        lock.unlock();
        taken_.notify_all();
    }
}

}  // namespace bench
