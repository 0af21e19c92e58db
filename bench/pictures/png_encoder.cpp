#include "png_encoder.h"

#include "bench_error.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

namespace bench {

namespace {

// The fastest level: most of a gauge picture is flat colour or transparent,
// which it already packs well. Measured on the default run's pictures, level
// 6 is a fifth smaller at nearly twice the time on one core.
constexpr int compression_level = 1;
// No filter: the artwork is drawn in few colours, whose repeats deflate finds
// as they are; "Sub" and "Up" made the default run's pictures a quarter larger.
constexpr uint8_t row_filter = 0;

// value * 255 / alpha, rounded and capped, for every alpha and value.
const std::array<uint8_t, 256 * 256>& unpremultiply_table()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> values{};
        for (uint32_t alpha = 1; alpha < 256; ++alpha) {
            for (uint32_t value = 0; value < 256; ++value) {
                values[alpha * 256 + value] = static_cast<uint8_t>(std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
            }
        }
        return values;
    }();
    return table;
}

void put_u32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// A chunk's length, type and data are already in place from `start`; its CRC
// goes after them.
void close_chunk(std::vector<uint8_t>& file, size_t start, size_t end)
{
    const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + start + 4, static_cast<uInt>(end - start - 4)));
    put_u32(file.data() + end, crc);
}

}  // namespace

uint8_t unpremultiplied(uint32_t value, uint32_t alpha)
{
    return unpremultiply_table()[alpha * 256 + value];
}

std::vector<uint8_t> straight_rgba(const render::picture& image)
{
    std::vector<uint8_t> bytes(image.pixels.size() * 4);
    const auto& table = unpremultiply_table();
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t pixel = image.pixels[i];
        const uint32_t alpha = pixel >> 24;
        bytes[4 * i] = table[alpha * 256 + ((pixel >> 16) & 0xff)];
        bytes[4 * i + 1] = table[alpha * 256 + ((pixel >> 8) & 0xff)];
        bytes[4 * i + 2] = table[alpha * 256 + (pixel & 0xff)];
        bytes[4 * i + 3] = static_cast<uint8_t>(alpha);
    }
    return bytes;
}

struct png_encoder::stream {
    z_stream z{};
    stream()
    {
        if (deflateInit2(&z, compression_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw bench_error("the PNG encoder cannot start its compressor");
        }
    }
    ~stream() { deflateEnd(&z); }
};

png_encoder::png_encoder() : stream_(std::make_unique<stream>()) {}

png_encoder::~png_encoder() = default;

std::span<const uint8_t> png_encoder::encode(const render::picture& image)
{
    // Pictures are bounded far below these sizes where they are made; the
    // 64-bit products keep a wrong one from wrapping before it is refused.
    const uint64_t width = image.width > 0 ? static_cast<uint64_t>(image.width) : 0;
    const uint64_t height = image.height > 0 ? static_cast<uint64_t>(image.height) : 0;
    if (width == 0 || height == 0 || width > 65536 || height > 65536 || width * height * 4 > (uint64_t{1} << 30) ||
        image.pixels.size() != width * height) {
        throw bench_error("cannot encode a picture of " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " pixels holding " + std::to_string(image.pixels.size()));
    }
    const size_t stride = static_cast<size_t>(width) * 4 + 1;
    rows_.resize(stride * height);

    // Each row: its filter byte, then the pixels unpremultiplied.
    const auto& table = unpremultiply_table();
    for (size_t y = 0; y < height; ++y) {
        uint8_t* out = rows_.data() + y * stride;
        out[0] = row_filter;
        const uint32_t* in = image.pixels.data() + y * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t pixel = in[x];
            const uint32_t alpha = pixel >> 24;
            uint8_t* rgba = out + 1 + 4 * x;
            if (alpha == 255) {
                rgba[0] = static_cast<uint8_t>(pixel >> 16);
                rgba[1] = static_cast<uint8_t>(pixel >> 8);
                rgba[2] = static_cast<uint8_t>(pixel);
            } else {
                const uint8_t* row = table.data() + alpha * 256;
                rgba[0] = row[(pixel >> 16) & 0xff];
                rgba[1] = row[(pixel >> 8) & 0xff];
                rgba[2] = row[pixel & 0xff];
            }
            rgba[3] = static_cast<uint8_t>(alpha);
        }
    }
    z_stream& z = stream_->z;
    deflateReset(&z);
    const size_t bound = deflateBound(&z, static_cast<uLong>(rows_.size()));
    constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr size_t header_end = 8 + 25;  // signature, IHDR chunk
    file_.resize(header_end + 8 + bound + 4 + 12);
    uint8_t* at = file_.data();
    std::memcpy(at, signature, 8);
    put_u32(at + 8, 13);
    std::memcpy(at + 12, "IHDR", 4);
    put_u32(at + 16, static_cast<uint32_t>(width));
    put_u32(at + 20, static_cast<uint32_t>(height));
    const uint8_t form[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, filtered rows, not interlaced
    std::memcpy(at + 24, form, 5);
    close_chunk(file_, 8, 29);

    std::memcpy(at + header_end + 4, "IDAT", 4);
    z.next_in = rows_.data();
    z.avail_in = static_cast<uInt>(rows_.size());
    z.next_out = at + header_end + 8;
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        throw bench_error("the PNG encoder's compressor failed");
    }
    const size_t compressed = z.total_out;
    put_u32(at + header_end, static_cast<uint32_t>(compressed));
    const size_t idat_end = header_end + 8 + compressed;
    close_chunk(file_, header_end, idat_end);

    const size_t end_chunk = idat_end + 4;
    put_u32(at + end_chunk, 0);
    std::memcpy(at + end_chunk + 4, "IEND", 4);
    close_chunk(file_, end_chunk, end_chunk + 8);
    return {file_.data(), end_chunk + 12};
}

std::string encode_png(const render::picture& image)
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<png_encoder>> idle;
    std::unique_ptr<png_encoder> encoder;
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            encoder = std::move(idle.back());
            idle.pop_back();
        }
    }
    if (!encoder) {
        encoder = std::make_unique<png_encoder>();
    }
    std::string file;
    try {
        const std::span<const uint8_t> bytes = encoder->encode(image);
        file.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (...) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(encoder));
        throw;
    }
    std::lock_guard lock(mutex);
    idle.push_back(std::move(encoder));
    return file;
}

}  // namespace bench
