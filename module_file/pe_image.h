#pragma once

// A reader of our own for the parts of a PE32 file the boundary checks need:
// headers, sections, the export and import directories and the resource
// tree. Every offset is checked against the file; a damaged file gives a
// pe_error naming what could not be read, never a read past the data.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace module_file {

struct pe_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct pe_section {
    std::string name;
    uint32_t virtual_address = 0;
    uint32_t virtual_size = 0;
    uint32_t raw_offset = 0;
    uint32_t raw_size = 0;
    uint32_t characteristics = 0;
    bool executable() const;
};

struct pe_export {
    std::string name;  // empty for an export by ordinal only
    uint32_t ordinal = 0;
    uint32_t rva = 0;
    bool forwarded = false;  // the RVA points at a forwarder string
};

struct pe_import_library {
    std::string name;
    std::vector<std::string> functions;  // "#<n>" for imports by ordinal
};

struct pe_resource {
    uint32_t type = 0;         // 2 bitmap, 16 version, ...
    uint32_t id = 0;
    uint32_t language = 0;
    bool named = false;        // a type or id given by name, not by number
    std::vector<uint8_t> data;
};

enum : uint32_t { resource_type_bitmap = 2, resource_type_version = 16 };

class pe_image {
public:
    // Reads the headers and sections; throws pe_error when the file is not
    // a PE image at all.
    explicit pe_image(std::vector<uint8_t> bytes);
    static pe_image from_file(const std::filesystem::path& file);

    uint16_t machine() const { return machine_; }
    uint16_t characteristics() const { return characteristics_; }
    uint16_t optional_magic() const { return optional_magic_; }
    bool is_pe32_i386() const { return machine_ == 0x14c && optional_magic_ == 0x10b; }
    bool is_dll() const { return (characteristics_ & 0x2000) != 0; }
    uint32_t image_size() const { return image_size_; }
    uint32_t headers_size() const { return headers_size_; }        // SizeOfHeaders
    uint32_t section_table_end() const { return section_table_end_; }  // file offset past the section headers
    uint32_t entry_point() const { return entry_point_; }
    uint64_t image_base() const { return image_base_; }
    uint32_t section_alignment() const { return section_alignment_; }
    uint32_t file_alignment() const { return file_alignment_; }
    size_t file_size() const { return bytes_.size(); }
    const std::vector<pe_section>& sections() const { return sections_; }
    const pe_section* section_of(uint32_t rva) const;

    // Each directory is read when asked for; these throw pe_error for a
    // directory that points outside the file.
    std::string export_library_name() const;
    std::vector<pe_export> exports() const;
    std::vector<pe_import_library> imports() const;
    std::vector<pe_resource> resources() const;

    struct directory {
        uint32_t rva = 0;
        uint32_t size = 0;
    };
    // A data directory by index (0 export, 1 import, 2 resource, 5 base
    // relocations, 9 TLS, ...); empty when the file has none.
    directory directory_at(size_t index) const
    {
        return index < directories_.size() ? directories_[index] : directory{};
    }
    // The TLS directory's addresses (virtual addresses, as the file holds
    // them) and its callbacks, up to the first zero.
    struct tls_directory {
        uint32_t data_start = 0;
        uint32_t data_end = 0;
        uint32_t index_address = 0;
        uint32_t callbacks_address = 0;
        std::vector<uint32_t> callbacks;
    };
    std::optional<tls_directory> tls() const;
    // The base relocations as (RVA of the patched word, type), each block read whole.
    std::vector<std::pair<uint32_t, int>> relocations() const;
    // Reads a 32-bit word at an address of the image; throws pe_error when it lies outside the file's data.
    uint32_t u32_at_rva(uint32_t rva) const { return u32(offset_of(rva, 4)); }

private:
    size_t offset_of(uint32_t rva, size_t length) const;
    uint16_t u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    std::string string_at_rva(uint32_t rva) const;
    struct resource_budget {
        int entries;
        uint64_t bytes;
    };
    void read_resource_directory(size_t base, uint32_t offset, int level, pe_resource partial,
                                 std::vector<pe_resource>& out, resource_budget& budget) const;

    std::vector<uint8_t> bytes_;
    uint16_t machine_ = 0;
    uint16_t characteristics_ = 0;
    uint16_t optional_magic_ = 0;
    uint32_t image_size_ = 0;
    uint32_t headers_size_ = 0;
    uint32_t section_table_end_ = 0;
    uint32_t entry_point_ = 0;
    uint64_t image_base_ = 0;
    uint32_t section_alignment_ = 0;
    uint32_t file_alignment_ = 0;
    std::vector<pe_section> sections_;
    std::vector<directory> directories_;
};

// The size and depth of a bitmap resource (a BITMAPINFOHEADER and its bits).
struct bitmap_shape {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 0;
};
// Empty, with the reason in `why`, when the data is not a usable bitmap.
std::optional<bitmap_shape> read_bitmap_shape(std::span<const uint8_t> data, std::string& why);

// Sizes of the module's bitmap resources in language 1033, by id.
std::map<uint32_t, bitmap_shape> bitmap_shapes(const pe_image& image);

}  // namespace module_file
