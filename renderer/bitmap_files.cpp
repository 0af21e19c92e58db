// Bitmaps in and pictures out: Windows DIBs as the modules carry them, from
// resources or files, and PNG files of drawn pictures.
#include "gauge_renderer.h"

#include "composition.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace render {
namespace {

std::runtime_error bmp_error(const std::string& what)
{
    return std::runtime_error("BMP data: " + what);
}

class byte_reader {
public:
    explicit byte_reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint32_t u32(size_t at, const char* field) const { return static_cast<uint32_t>(read(at, 4, field)); }
    uint16_t u16(size_t at, const char* field) const { return static_cast<uint16_t>(read(at, 2, field)); }
    int32_t i32(size_t at, const char* field) const { return static_cast<int32_t>(u32(at, field)); }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    uint64_t read(size_t at, size_t length, const char* field) const
    {
        if (at > bytes_.size() || bytes_.size() - at < length) {
            throw bmp_error(std::string("ends before its ") + field + " (byte " + std::to_string(at) + " of " +
                            std::to_string(bytes_.size()) + ")");
        }
        uint64_t value = 0;
        for (size_t i = 0; i < length; ++i) {
            value |= static_cast<uint64_t>(bytes_[at + i]) << (8 * i);
        }
        return value;
    }

    const std::vector<uint8_t>& bytes_;
};

// One channel of a 16-bit pixel by its mask, widened to 8 bits.
uint32_t masked_channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    int bits = 0;
    while (((mask >> (shift + bits)) & 1) != 0) {
        ++bits;
    }
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    uint32_t widened = 0;
    for (int filled = 0; filled < 8; filled += bits) {
        widened = (widened << bits) | value;
    }
    return (widened >> ((8 + bits - 1) / bits * bits - 8)) & 0xff;
}

bool contiguous(uint32_t mask)
{
    if (mask == 0) {
        return false;
    }
    while ((mask & 1) == 0) {
        mask >>= 1;
    }
    return (mask & (mask + 1)) == 0;
}

[[maybe_unused]] std::string hex_id(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

#if defined(_WIN32)
struct resource_walk {
    HMODULE module;
    bitmap_table* bitmaps;
    std::string failure;
};

BOOL CALLBACK add_bitmap_resource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR context)
{
    auto& walk = *reinterpret_cast<resource_walk*>(context);
    if (!IS_INTRESOURCE(name)) {
        return TRUE;
    }
    const auto id = static_cast<int32_t>(reinterpret_cast<uintptr_t>(name));
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(2));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* start = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (start == nullptr) {
        walk.failure = "bitmap resource " + hex_id(id) + " cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        return FALSE;
    }
    std::vector<uint8_t> bytes(start, start + SizeofResource(module, found));
    try {
        walk.bitmaps->add(id, decode_bmp(bytes));
    } catch (const std::runtime_error& error) {
        walk.failure = "bitmap resource " + hex_id(id) + ": " + error.what();
        return FALSE;
    }
    return TRUE;
}
#endif

// An id from a file name such as 0x1300.bmp, or -1.
int32_t id_of_file(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = file.stem().string();
    if (extension != ".bmp" || stem.size() < 3 || stem.size() > 10 || stem[0] != '0' || (stem[1] != 'x' && stem[1] != 'X')) {
        return -1;
    }
    uint32_t id = 0;
    for (size_t i = 2; i < stem.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(stem[i]))) {
            return -1;
        }
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(stem[i])));
        id = id * 16 + static_cast<uint32_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
    }
    return id <= 0x7fffffffu ? static_cast<int32_t>(id) : -1;
}

std::vector<uint8_t> read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(file.string() + ": cannot be read");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[maybe_unused]] void read_folder(bitmap_table& bitmaps, const standin::gauge_module& module, const std::filesystem::path& folder)
{
    if (folder.empty()) {
        throw std::runtime_error(module.file().string() +
                                 ": a native module carries no bitmap resources; give the folder of its <id>.bmp files");
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error(folder.string() + ": no such bitmap folder (expected the <id>.bmp files of " +
                                 module.gauge_name() + ")");
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const int32_t id = id_of_file(entry.path());
        if (id < 0 || !entry.is_regular_file()) {
            continue;
        }
        try {
            bitmaps.add(id, decode_bmp(read_file(entry.path())));
        } catch (const std::runtime_error& failure) {
            throw std::runtime_error(entry.path().string() + ": " + failure.what());
        }
    }
}

}  // namespace

bitmap_set::bitmap_set() : prepared_(std::make_unique<prepared_bitmaps>()) {}

bitmap_set::~bitmap_set() = default;

const bitmap* bitmap_table::find(int32_t id) const
{
    auto found = bitmaps_.find(id);
    return found != bitmaps_.end() ? &found->second : nullptr;
}

bitmap decode_bmp(const std::vector<uint8_t>& bytes)
{
    const byte_reader in(bytes);
    const bool file_header = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const size_t info = file_header ? 14 : 0;
    const uint32_t header_size = in.u32(info, "info header size");
    int64_t width = 0, height = 0;
    uint32_t depth = 0, compression = 0, colours_used = 0;
    size_t palette_entry = 4;
    if (header_size == 12) {
        width = in.u16(info + 4, "width");
        height = in.u16(info + 6, "height");
        depth = in.u16(info + 10, "bit depth");
        palette_entry = 3;
    } else if (header_size >= 40) {
        width = in.i32(info + 4, "width");
        height = in.i32(info + 8, "height");
        depth = in.u16(info + 14, "bit depth");
        compression = in.u32(info + 16, "compression");
        colours_used = in.u32(info + 32, "colour count");
    } else {
        throw bmp_error("info header of " + std::to_string(header_size) + " bytes (expected 12, 40 or more)");
    }
    const bool top_down = height < 0;
    height = top_down ? -height : height;
    if (width <= 0 || height <= 0 || width > 30000 || height > 30000) {
        throw bmp_error("size " + std::to_string(width) + " x " + std::to_string(height) +
                        " (expected 1 to 30000 pixels each way)");
    }
    if (depth != 8 && depth != 16 && depth != 24) {
        throw bmp_error(std::to_string(depth) + " bits per pixel (expected 8, 16 or 24)");
    }
    constexpr uint32_t plain = 0, bit_fields = 3;
    if (compression != plain && !(compression == bit_fields && depth == 16)) {
        throw bmp_error("compression " + std::to_string(compression) + " at " + std::to_string(depth) +
                        " bits (expected none, or bit fields at 16 bits)");
    }
    size_t after_header = info + header_size;
    uint32_t masks[3] = {0x7c00, 0x03e0, 0x001f};
    if (compression == bit_fields) {
        const size_t at = header_size == 40 ? after_header : info + 40;
        for (int i = 0; i < 3; ++i) {
            masks[i] = in.u32(at + 4 * static_cast<size_t>(i), "colour masks");
            if (!contiguous(masks[i]) || masks[i] > 0xffff) {
                throw bmp_error("16-bit colour mask " + std::to_string(masks[i]) + " is not one run of bits");
            }
        }
        if (header_size == 40) {
            after_header += 12;
        }
    }
    std::vector<uint32_t> palette;
    if (depth == 8) {
        const uint32_t colours = colours_used != 0 ? colours_used : 256;
        if (colours > 256) {
            throw bmp_error(std::to_string(colours) + " palette colours (expected at most 256)");
        }
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t at = after_header + i * palette_entry;
            const uint32_t entry = palette_entry == 4 ? in.u32(at, "palette") : (in.u16(at, "palette") | (in.u16(at + 1, "palette") << 8));
            palette.push_back(entry & 0xffffff);
        }
        after_header += palette.size() * palette_entry;
    }
    const size_t pixels_at = file_header ? in.u32(10, "pixel data offset") : after_header;
    const size_t row_bytes = static_cast<size_t>((width * depth + 31) / 32 * 4);
    const size_t needed = row_bytes * static_cast<size_t>(height);
    if (pixels_at > bytes.size() || bytes.size() - pixels_at < needed) {
        throw bmp_error(std::to_string(width) + " x " + std::to_string(height) + " pixels at " + std::to_string(depth) +
                        " bits need " + std::to_string(needed) + " bytes from byte " + std::to_string(pixels_at) + ", " +
                        std::to_string(bytes.size()) + " bytes in all");
    }

    bitmap image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = bytes.data() + pixels_at + row_bytes * static_cast<size_t>(top_down ? y : height - 1 - y);
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y * width);
        for (int64_t x = 0; x < width; ++x) {
            if (depth == 8) {
                const uint8_t index = row[x];
                if (index >= palette.size()) {
                    throw bmp_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                                    std::to_string(index) + " of a palette of " + std::to_string(palette.size()));
                }
                out[x] = palette[index];
            } else if (depth == 16) {
                const uint32_t pixel = row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
                out[x] = (masked_channel(pixel, masks[0]) << 16) | (masked_channel(pixel, masks[1]) << 8) |
                         masked_channel(pixel, masks[2]);
            } else {
                const uint8_t* p = row + 3 * x;
                out[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            }
        }
    }
    return image;
}

std::unique_ptr<bitmap_set> module_bitmaps(const standin::gauge_module& module, const std::filesystem::path& native_folder)
{
    auto bitmaps = std::make_unique<bitmap_table>();
#if defined(_WIN32)
    (void)native_folder;
    resource_walk walk{static_cast<HMODULE>(module.library().native_handle()), bitmaps.get(), {}};
    const BOOL walked = EnumResourceNamesW(walk.module, MAKEINTRESOURCEW(2), add_bitmap_resource,
                                           reinterpret_cast<LONG_PTR>(&walk));
    if (!walk.failure.empty()) {
        throw std::runtime_error(module.file().string() + ": " + walk.failure);
    }
    if (!walked && GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND) {
        throw std::runtime_error(module.file().string() + ": its bitmap resources cannot be listed (error " +
                                 std::to_string(GetLastError()) + ")");
    }
#else
    read_folder(*bitmaps, module, native_folder);
#endif
    return bitmaps;
}

void write_png(const picture& image, const std::filesystem::path& file)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        throw std::runtime_error(file.string() + ": cannot write a picture of " + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) + " pixels holding " + std::to_string(image.pixels.size()));
    }
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t pixel = image.pixels[i];
        const uint32_t alpha = pixel >> 24;
        uint8_t* out = rgba.data() + 4 * i;
        for (int channel = 0; channel < 3; ++channel) {
            const uint32_t value = (pixel >> (16 - 8 * channel)) & 0xff;
            out[channel] = static_cast<uint8_t>(alpha == 0 ? 0 : std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
        }
        out[3] = static_cast<uint8_t>(alpha);
    }
    std::vector<uint8_t> encoded;
    const int written = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &encoded, image.width, image.height, 4, rgba.data(), image.width * 4);
    if (written == 0) {
        throw std::runtime_error(file.string() + ": the PNG could not be encoded");
    }
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error(file.string() + ": cannot be written");
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw std::runtime_error(file.string() + ": cannot be written (" + error.message() + ")");
    }
}

}  // namespace render
