// Bitmaps in and pictures out: Windows DIBs as the modules carry them, from
// resources or files, and PNG files of drawn pictures.
#include "gauge_renderer.h"

#include "composition.h"
#include "dib_reader.h"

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

// Called only from the Windows resource code, hence maybe_unused for other builds. The cast makes
// the id print as its bit pattern, at most 0x and eight digits, which fits the 16 characters.
[[maybe_unused]] std::string hex_id(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

#if defined(_WIN32)
// State handed through the enumeration's LONG_PTR to add_bitmap_resource. The walk owns neither
// module nor table; a non-empty failure tells module_bitmaps that the callback stopped early, and
// why.
struct resource_walk {
    HMODULE module;
    bitmap_table* bitmaps;
    std::string failure;
};

BOOL CALLBACK add_bitmap_resource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR context)
{
    auto& walk = *reinterpret_cast<resource_walk*>(context);
    // A resource named by a string has no integer id to file it under, so it is passed over and
    // the enumeration goes on.
    if (!IS_INTRESOURCE(name)) {
        return TRUE;
    }
    const auto id = static_cast<int32_t>(reinterpret_cast<uintptr_t>(name));
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(2));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* start = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    // One test covers all three steps above, since each hands null on to the next.
    if (start == nullptr) {
        walk.failure = "bitmap resource " + hex_id(id) + " cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        return FALSE;
    }
    // Copied because decode_bmp takes a vector; the resource memory itself belongs to the module.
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
    // The extension is lowered before the comparison, so 0x1300.BMP counts too.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = file.stem().string();
    // Three to ten characters means the prefix and one to eight hex digits, so the sum below
    // cannot overflow 32 bits.
    if (extension != ".bmp" || stem.size() < 3 || stem.size() > 10 || stem[0] != '0' || (stem[1] != 'x' && stem[1] != 'X')) {
        return -1;
    }
    uint32_t id = 0;
    for (size_t i = 2; i < stem.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(stem[i]))) {
            return -1;
        }
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(stem[i])));
        // Each digit shifts the earlier ones up by four bits: for 0x1A, id goes 0, 1, then 1 * 16
        // + 10 = 26.
        id = id * 16 + static_cast<uint32_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
    }
    // A larger id would turn negative as int32_t and be confused with the -1 for "no id".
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
    // The overload with an error code returns false for an inaccessible path instead of throwing,
    // so such a path gets the same message as a missing one.
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error(folder.string() + ": no such bitmap folder (expected the <id>.bmp files of " +
                                 module.gauge_name() + ")");
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const int32_t id = id_of_file(entry.path());
        // Other files may lie in the folder: names that give no id are skipped without a message,
        // and so is a directory named like a bitmap.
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

// Null for an unknown id. The pointer refers to the table's own entry, so it must not outlive the
// table.
const bitmap* bitmap_table::find(int32_t id) const
{
    auto found = bitmaps_.find(id);
    return found != bitmaps_.end() ? &found->second : nullptr;
}

// The layout is read first because the pixel reader depends on it. Errors leave as
// std::runtime_error, the type both loaders catch to add the resource id or file path.
bitmap decode_bmp(const std::vector<uint8_t>& bytes)
{
    try {
        const dib::dib_layout layout = dib::read_layout(bytes);
        return bitmap{layout.width, layout.height, dib::read_pixels(bytes, layout)};
    } catch (const dib::dib_error& error) {
        throw std::runtime_error(std::string("BMP data: ") + error.what());
    }
}

// On Windows the bitmaps come from the loaded module and native_folder is ignored; elsewhere the
// folder is required. The first bitmap that fails throws, so no partly filled set is returned.
std::unique_ptr<bitmap_set> module_bitmaps(const standin::gauge_module& module, const std::filesystem::path& native_folder)
{
    auto bitmaps = std::make_unique<bitmap_table>();
#if defined(_WIN32)
    (void)native_folder;
    resource_walk walk{static_cast<HMODULE>(module.library().native_handle()), bitmaps.get(), {}};
    const BOOL walked = EnumResourceNamesW(walk.module, MAKEINTRESOURCEW(2), add_bitmap_resource,
                                           reinterpret_cast<LONG_PTR>(&walk));
    // Tested before the return value, because a callback that returns FALSE also makes the
    // enumeration report failure, and its own text says more.
    if (!walk.failure.empty()) {
        throw std::runtime_error(module.file().string() + ": " + walk.failure);
    }
    // A module without any bitmap resources is not an error; it yields an empty set.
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
    // The sign test comes first, since a negative size cast to size_t would become huge. The count
    // must match because the encoder reads width * height pixels.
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
            // Colours are stored multiplied by alpha, while PNG wants them undivided by it, so
            // this divides with rounding: value 64 at alpha 128 gives (16320 + 64) / 128 = 128.
            // Alpha 0 gives black and avoids the division; a value above its alpha is held at 255.
            out[channel] = static_cast<uint8_t>(alpha == 0 ? 0 : std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
        }
        out[3] = static_cast<uint8_t>(alpha);
    }
    std::vector<uint8_t> encoded;
    // Encoded into memory first, so a failed encoding leaves no file behind. The callback may
    // receive the data in several pieces and appends each.
    const int written = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &encoded, image.width, image.height, 4, rgba.data(), image.width * 4);
    if (written == 0) {
        throw std::runtime_error(file.string() + ": the PNG could not be encoded");
    }
    // Written beside the target and renamed at the end, so a failed write leaves an existing
    // picture as it was.
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        // Closing flushes the last bytes, so the one test after it catches a failed open, write or
        // flush. The file must also be closed before it is removed or renamed.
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
