/*
 * Decodes a PE image from a copy of the file held in memory. The constructor reads the headers,
 * data directories and section table once; exports, imports, resources, TLS and relocations are
 * decoded from the bytes at each call. Those tables refer to each other by image address (RVA),
 * which offset_of turns into a file offset through the section table, while u16 and u32 check each
 * field read against the end of the file. Damage is reported by throwing pe_error, and lists that
 * need an end marker have a fixed limit so that a damaged one can't run on. The bitmap functions
 * at the end take their answer from the dib reader.
 */
#include "pe_image.h"

#include "dib_reader.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace module_file {
namespace {

constexpr uint32_t scn_contains_code = 0x00000020;
constexpr uint32_t scn_memory_execute = 0x20000000;
// These are positions in the optional header's table of data directories. An image may carry a
// shorter table, so the size is compared before indexing.
constexpr int directory_export = 0;
constexpr int directory_import = 1;
constexpr int directory_resource = 2;
constexpr int directory_relocations = 5;
constexpr int directory_tls = 9;
constexpr size_t longest_name = 1024;
constexpr int most_resource_entries = 4096;

// The loop body runs before the test, so zero gives "0x0" rather than a bare "0x".
std::string hex(uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

}  // namespace

// Either flag is enough: a section marked as code but not executable counts, and so does the
// reverse.
bool pe_section::executable() const
{
    return (characteristics & (scn_contains_code | scn_memory_execute)) != 0;
}

pe_image pe_image::from_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw pe_error("cannot be read");
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return pe_image(std::move(bytes));
}

// Reads a little-endian field. The space left is found by subtraction after the first test,
// because offset + 2 could wrap for a huge offset and pass.
uint16_t pe_image::u16(size_t offset) const
{
    if (offset > bytes_.size() || bytes_.size() - offset < 2) {
        throw pe_error("the file ends at " + hex(bytes_.size()) + " where a field at " + hex(offset) + " was expected");
    }
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

uint32_t pe_image::u32(size_t offset) const
{
    return static_cast<uint32_t>(u16(offset)) | static_cast<uint32_t>(u16(offset + 2)) << 16;
}

// Reads the headers in file order, since each position depends on an earlier field: the PE offset,
// then the optional header, then the section table behind it. A throw here means no image object
// exists, so the other methods can rely on these fields having been read.
pe_image::pe_image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
{
    // 0x40 bytes is the whole DOS header, whose last field, at 0x3c, holds the offset of the PE
    // header.
    if (bytes_.size() < 0x40 || bytes_[0] != 'M' || bytes_[1] != 'Z') {
        throw pe_error("not a PE file: no MZ header");
    }
    size_t pe = u32(0x3c);
    if (pe > bytes_.size() || u32(pe) != 0x00004550) {
        throw pe_error("not a PE file: no PE signature at " + hex(pe));
    }
    machine_ = u16(pe + 4);
    uint16_t section_count = u16(pe + 6);
    uint16_t optional_size = u16(pe + 20);
    characteristics_ = u16(pe + 22);
    size_t optional = pe + 24;
    optional_magic_ = u16(optional);
    if (optional_magic_ != 0x10b && optional_magic_ != 0x20b) {
        throw pe_error("unknown optional header magic " + hex(optional_magic_));
    }
    bool pe32 = optional_magic_ == 0x10b;
    entry_point_ = u32(optional + 16);
    // PE32 has a 4-byte base at 28. The 64-bit form has 8 bytes at 24, put together here from two
    // halves; the fields from 32 to 60 sit at the same place in both.
    image_base_ = pe32 ? u32(optional + 28) : (static_cast<uint64_t>(u32(optional + 28)) << 32 | u32(optional + 24));
    section_alignment_ = u32(optional + 32);
    file_alignment_ = u32(optional + 36);
    image_size_ = u32(optional + 56);
    headers_size_ = u32(optional + 60);
    size_t count_at = optional + (pe32 ? 92 : 108);
    uint32_t directory_count = u32(count_at);
    size_t directories_at = count_at + 4;
    // The claimed count is not trusted: reading stops at 16 entries or where the optional header
    // ends, so directories_ may be shorter than the file says.
    for (uint32_t i = 0; i < directory_count && i < 16; ++i) {
        if (directories_at + 8 * (i + 1) > optional + optional_size) {
            break;
        }
        directories_.push_back({u32(directories_at + 8 * i), u32(directories_at + 8 * i + 4)});
    }
    // The table starts where the declared optional header size ends, not after the last directory
    // read.
    size_t table = optional + optional_size;
    for (uint16_t i = 0; i < section_count; ++i) {
        size_t at = table + 40 * static_cast<size_t>(i);
        u32(at + 36);  // the whole section header lies in the file
        pe_section section;
        // A name that fills all eight bytes has no terminator, hence the limit as well as the test
        // for zero.
        for (size_t c = 0; c < 8; ++c) {
            char ch = static_cast<char>(bytes_[at + c]);
            if (ch == '\0') {
                break;
            }
            section.name.push_back(ch);
        }
        section.virtual_size = u32(at + 8);
        section.virtual_address = u32(at + 12);
        section.raw_size = u32(at + 16);
        section.raw_offset = u32(at + 20);
        section.characteristics = u32(at + 36);
        sections_.push_back(section);
    }
    section_table_end_ = static_cast<uint32_t>(table + 40 * static_cast<size_t>(section_count));
}

// Finds the first section in table order that covers the address, or null. The larger of the two
// sizes counts, so an address in the zero-filled tail, beyond the file data, still finds its
// section; offset_of then refuses it. Comparing the difference avoids adding address and extent,
// which could wrap.
const pe_section* pe_image::section_of(uint32_t rva) const
{
    for (const pe_section& section : sections_) {
        uint32_t extent = std::max(section.virtual_size, section.raw_size);
        if (rva >= section.virtual_address && rva - section.virtual_address < extent) {
            return &section;
        }
    }
    return nullptr;
}

// The result holds for length bytes from the address, within one section's file data. With a
// section at 0x1000, raw offset 0x400 and raw size 0x200, address 0x1010 gives 0x410, while 0x1300
// throws even if the virtual size covers it. Header addresses lie in no section and throw too.
size_t pe_image::offset_of(uint32_t rva, size_t length) const
{
    const pe_section* section = section_of(rva);
    if (section == nullptr) {
        throw pe_error("address " + hex(rva) + " lies in no section");
    }
    size_t within = rva - section->virtual_address;
    if (within > section->raw_size || section->raw_size - within < length) {
        throw pe_error("address " + hex(rva) + " lies past the data of section " + section->name);
    }
    size_t offset = static_cast<size_t>(section->raw_offset) + within;
    // The section header may claim raw data that the file doesn't hold, so the offset is also
    // checked against the real size.
    if (offset > bytes_.size() || bytes_.size() - offset < length) {
        throw pe_error("address " + hex(rva) + " lies past the end of the file");
    }
    return offset;
}

// Only the first byte is checked against the section; the scan then runs to a zero byte, bounded
// by the file end and by longest_name. A name of exactly 1024 characters passes if its terminator
// follows.
std::string pe_image::string_at_rva(uint32_t rva) const
{
    size_t offset = offset_of(rva, 1);
    std::string text;
    while (offset < bytes_.size() && bytes_[offset] != 0) {
        if (text.size() == longest_name) {
            throw pe_error("a name at " + hex(rva) + " has no end");
        }
        text.push_back(static_cast<char>(bytes_[offset++]));
    }
    if (offset == bytes_.size()) {
        throw pe_error("a name at " + hex(rva) + " runs past the end of the file");
    }
    return text;
}

std::string pe_image::export_library_name() const
{
    if (directories_.size() <= directory_export || directories_[directory_export].rva == 0) {
        return "";
    }
    size_t at = offset_of(directories_[directory_export].rva, 40);
    return string_at_rva(u32(at + 12));
}

// Lists the used function slots in ordinal order, with an empty name for those exported by ordinal
// only. No export directory gives an empty list.
std::vector<pe_export> pe_image::exports() const
{
    std::vector<pe_export> out;
    if (directories_.size() <= directory_export || directories_[directory_export].rva == 0) {
        return out;
    }
    const directory dir = directories_[directory_export];
    size_t at = offset_of(dir.rva, 40);
    uint32_t ordinal_base = u32(at + 16);
    uint32_t function_count = u32(at + 20);
    uint32_t name_count = u32(at + 24);
    // Checked before the counts size the vector and the table lengths below, so a damaged count
    // can't ask for a huge allocation.
    if (function_count > 65536 || name_count > function_count) {
        throw pe_error("the export directory claims " + std::to_string(function_count) + " functions and " +
                       std::to_string(name_count) + " names");
    }
    size_t functions = offset_of(u32(at + 28), 4 * static_cast<size_t>(function_count));
    size_t names = name_count ? offset_of(u32(at + 32), 4 * static_cast<size_t>(name_count)) : 0;
    size_t ordinals = name_count ? offset_of(u32(at + 36), 2 * static_cast<size_t>(name_count)) : 0;
    // The first name of each function, found in one pass over the names.
    std::vector<uint32_t> name_of(function_count, name_count);
    // Walking backwards lets the lowest name index win: if names 2 and 5 both point at function 3,
    // name_of[3] ends as 2. Slots left at name_count have no name, and indexes beyond the function
    // table are ignored.
    for (uint32_t n = name_count; n-- > 0;) {
        uint16_t index = u16(ordinals + 2 * n);
        if (index < function_count) {
            name_of[index] = n;
        }
    }
    for (uint32_t i = 0; i < function_count; ++i) {
        uint32_t rva = u32(functions + 4 * i);
        if (rva == 0) {
            continue;  // an unused slot
        }
        pe_export entry;
        entry.ordinal = ordinal_base + i;
        entry.rva = rva;
        // An address inside the export directory itself points at the text of a forwarder, not at
        // code.
        entry.forwarded = rva >= dir.rva && rva - dir.rva < dir.size;
        if (name_of[i] < name_count) {
            entry.name = string_at_rva(u32(names + 4 * name_of[i]));
        }
        out.push_back(entry);
    }
    return out;
}

// Walks the 20-byte descriptors until one whose lookup, name and thunk fields are all zero.
// Functions imported by ordinal are listed as "#" and the number.
std::vector<pe_import_library> pe_image::imports() const
{
    std::vector<pe_import_library> out;
    if (directories_.size() <= directory_import || directories_[directory_import].rva == 0) {
        return out;
    }
    uint32_t descriptor_rva = directories_[directory_import].rva;
    for (int index = 0;; ++index) {
        if (index == 256) {
            throw pe_error("the import directory has no end");
        }
        size_t at = offset_of(descriptor_rva + 20 * static_cast<uint32_t>(index), 20);
        uint32_t lookup = u32(at);
        uint32_t name = u32(at + 12);
        uint32_t thunks = u32(at + 16);
        if (lookup == 0 && name == 0 && thunks == 0) {
            break;
        }
        pe_import_library library;
        library.name = string_at_rva(name);
        // A descriptor may leave out its lookup table; the thunk table then holds the same entries
        // in the file.
        uint32_t table = lookup != 0 ? lookup : thunks;
        for (uint32_t n = 0;; ++n) {
            if (n == 65536) {
                throw pe_error("the import list of " + library.name + " has no end");
            }
            uint32_t entry = u32(offset_of(table + 4 * n, 4));
            if (thunks != 0 && thunks != table) {
                offset_of(thunks + 4 * n, 4);  // the loader writes each address there
            }
            if (entry == 0) {
                break;
            }
            // The high bit marks an import by ordinal, held in the low 16 bits: 0x80000011 becomes
            // "#17".
            if ((entry & 0x80000000u) != 0) {
                library.functions.push_back("#" + std::to_string(entry & 0xffff));
            } else {
                // The name follows a two-byte hint, which is skipped.
                library.functions.push_back(string_at_rva(entry + 2));
            }
        }
        out.push_back(std::move(library));
    }
    return out;
}

// Walks the tree depth first: level 0 gives the type, level 1 the id, level 2 the language, and
// partial carries what the levels above have set. Directory and entry offsets count from base, but
// the data's own address is an RVA and goes through offset_of. The budget is shared by the whole
// walk, so directories that are reached repeatedly use it up as well.
void pe_image::read_resource_directory(size_t base, uint32_t offset, int level, pe_resource partial,
                                       std::vector<pe_resource>& out, resource_budget& budget) const
{
    size_t at = base + offset;
    uint16_t named = u16(at + 12);
    uint16_t ids = u16(at + 14);
    for (uint32_t i = 0; i < static_cast<uint32_t>(named) + ids; ++i) {
        // Counts entries at all levels: with 4096 to start, the 4097th throws.
        if (--budget.entries < 0) {
            throw pe_error("the resource tree has too many entries, or loops");
        }
        size_t entry = at + 16 + 8 * static_cast<size_t>(i);
        uint32_t name = u32(entry);
        uint32_t target = u32(entry + 4);
        pe_resource here = partial;
        bool by_name = (name & 0x80000000u) != 0;
        uint32_t number = by_name ? 0 : name;
        // Once a name is used at any level the resource stays marked as named, and that level's
        // number is 0. Callers must test the flag before relying on the numbers.
        here.named = here.named || by_name;
        if (level == 0) {
            here.type = number;
        } else if (level == 1) {
            here.id = number;
        } else {
            here.language = number;
        }
        bool subdirectory = (target & 0x80000000u) != 0;
        if (level < 2) {
            if (!subdirectory) {
                throw pe_error("a resource entry at level " + std::to_string(level) + " is not a directory");
            }
            read_resource_directory(base, target & 0x7fffffffu, level + 1, here, out, budget);
            continue;
        }
        if (subdirectory) {
            throw pe_error("a resource language entry is a directory");
        }
        uint32_t data_rva = u32(base + target);
        uint32_t size = u32(base + target + 4);
        size_t data = offset_of(data_rva, size);
        // Entries may share data, but never more of it, in all, than a few times the file.
        budget.bytes += size;
        if (budget.bytes > 4 * static_cast<uint64_t>(bytes_.size())) {
            throw pe_error("the resource tree names more data than the file holds several times over");
        }
        here.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(data),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(data + size));
        out.push_back(std::move(here));
    }
}

std::vector<pe_resource> pe_image::resources() const
{
    std::vector<pe_resource> out;
    if (directories_.size() <= directory_resource || directories_[directory_resource].rva == 0) {
        return out;
    }
    // Only the root's 16-byte header is checked against its section here; deeper reads are checked
    // by u16 and u32 against the file end.
    size_t base = offset_of(directories_[directory_resource].rva, 16);
    resource_budget budget{most_resource_entries, 0};
    read_resource_directory(base, 0, 0, pe_resource{}, out, budget);
    return out;
}

std::optional<pe_image::tls_directory> pe_image::tls() const
{
    const directory dir = directory_at(directory_tls);
    if (dir.rva == 0 && dir.size == 0) {
        return std::nullopt;
    }
    size_t at = offset_of(dir.rva, 24);
    tls_directory out;
    out.data_start = u32(at);
    out.data_end = u32(at + 4);
    out.index_address = u32(at + 8);
    out.callbacks_address = u32(at + 12);
    if (out.callbacks_address != 0) {
        // The TLS fields hold virtual addresses, not RVAs. Testing against the base first keeps
        // the subtraction from wrapping; with base 0x10000000, callbacks at 0x10003000 give RVA
        // 0x3000.
        if (out.callbacks_address < image_base_ || out.callbacks_address - image_base_ >= image_size_) {
            throw pe_error("the TLS callbacks at " + hex(out.callbacks_address) + " lie outside the image");
        }
        uint32_t rva = static_cast<uint32_t>(out.callbacks_address - image_base_);
        for (uint32_t n = 0;; ++n) {
            // The zero that ends the list must be among the first 64 slots, so at most 63
            // callbacks are accepted.
            if (n == 64) {
                throw pe_error("the TLS callback list has no end");
            }
            uint32_t callback = u32_at_rva(rva + 4 * n);
            if (callback == 0) {
                break;
            }
            out.callbacks.push_back(callback);
        }
    }
    return out;
}

// Returns each entry as its RVA and type, type 0 entries included. The directory is a run of
// blocks, each with an 8-byte header giving its page and its size, header included.
std::vector<std::pair<uint32_t, int>> pe_image::relocations() const
{
    std::vector<std::pair<uint32_t, int>> out;
    const directory dir = directory_at(directory_relocations);
    if (dir.rva == 0 && dir.size == 0) {
        return out;
    }
    size_t at = offset_of(dir.rva, dir.size);
    size_t end = at + dir.size;
    while (end - at >= 8) {
        uint32_t page = u32(at);
        uint32_t block = u32(at + 4);
        // A size below 8 could stop the walk from advancing, and one beyond the remainder would
        // take at past end and make the unsigned end - at wrap.
        if (block < 8 || block % 2 != 0 || block > end - at) {
            throw pe_error("a base relocation block at " + hex(page) + " claims " + std::to_string(block) + " bytes");
        }
        for (size_t entry = at + 8; entry + 2 <= at + block; entry += 2) {
            uint16_t word = u16(entry);
            // The low 12 bits are the offset in the page and the high 4 the type: 0x3004 in page
            // 0x1000 gives 0x1004 and 3.
            out.emplace_back(page + (word & 0xfff), word >> 12);
        }
        at += block;
    }
    return out;
}

// Only on failure is why written, with the reader's message; on success it keeps what the caller
// had in it.
std::optional<bitmap_shape> read_bitmap_shape(std::span<const uint8_t> data, std::string& why)
{
    // The renderer's own reader: a bitmap passes here exactly when the bench can draw it.
    try {
        const dib::dib_layout layout = dib::check(data);
        return bitmap_shape{layout.width, layout.height, layout.depth};
    } catch (const dib::dib_error& error) {
        why = error.what();
        return std::nullopt;
    }
}

// Maps numeric ids to shapes. Bitmaps the reader refuses are left out without a message, and a
// repeated id keeps the last shape read. A damaged resource tree still throws from resources().
std::map<uint32_t, bitmap_shape> bitmap_shapes(const pe_image& image)
{
    std::map<uint32_t, bitmap_shape> shapes;
    for (const pe_resource& resource : image.resources()) {
        // A named resource may have no numeric id to serve as a key.
        if (resource.type != resource_type_bitmap || resource.named || resource.language != 1033) {
            continue;
        }
        std::string why;
        if (auto shape = read_bitmap_shape(resource.data, why)) {
            shapes[resource.id] = *shape;
        }
    }
    return shapes;
}

}  // namespace module_file
