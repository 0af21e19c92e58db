/*
 * Judges a module file without loading it and answers in text: an empty string means no fault was
 * found, anything else names the failing step and its first fault. module_file_fault tests the
 * file's kind and size, has pe_image parse it and passes the image to module_image_fault, which
 * runs a fixed table of checks in order. The order matters, because later checks measure against
 * sizes that earlier ones have bounded. module_load_refusal gives the same answer on Windows,
 * while on other systems it reads the ELF headers itself and builds no pe_image.
 */
#include "module_file_check.h"

#include "dib_reader.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <cstdlib>
#include <windows.h>
#else
#include <elf.h>
#endif
#include <fstream>
#include <functional>

namespace module_file {
namespace {

// Far more than any gauge needs; a larger image is a damaged header.
constexpr uint32_t largest_image = 64u << 20;
// Shared by two checks: above this count cut_short_fault stays silent, so that sections_fault is
// the one to report the number.
constexpr size_t most_sections = 96;
// Type 3 adds the load difference to a full 32-bit address; type 0 patches nothing and only pads a
// relocation block.
constexpr int relocation_high_low = 3;
constexpr int relocation_absolute = 0;

std::string hex(uint64_t value)
{
    // The longest result is 0x, 16 digits and the terminator, 19 characters in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

bool power_of_two(uint32_t value)
{
    // Clearing the lowest set bit must leave nothing: 0x1000 & 0xfff is 0, but 0x1800 & 0x17ff
    // leaves 0x1000. Zero needs its own test, since it would pass the second one.
    return value != 0 && (value & (value - 1)) == 0;
}

// Does [rva, rva + length) lie within the image?
bool within_image(const pe_image& image, uint64_t rva, uint64_t length)
{
    // The start is compared first so that the subtraction cannot wrap. In an image of 0x5000
    // bytes, rva 0x4ff0 leaves 0x10: a length of 0x10 fits, 0x11 does not. An rva equal to the
    // image size passes only with length 0.
    return rva <= image.image_size() && image.image_size() - rva >= length;
}

bool in_executable_section(const pe_image& image, uint32_t rva)
{
    // An rva for which no section is found counts as not executable, so callers need no null test
    // of their own.
    const pe_section* section = image.section_of(rva);
    return section != nullptr && section->executable();
}

// What the loader is asked to load is a 32-bit library for i386.
std::string format_fault(const pe_image& image)
{
    if (!image.is_pe32_i386()) {
        return "machine " + hex(image.machine()) + " with optional header " + hex(image.optional_magic()) +
               ": not a PE32 file for i386 (machine 0x14c, header 0x10b)";
    }
    if (!image.is_dll()) {
        return "its characteristics " + hex(image.characteristics()) +
               " lack the DLL flag 0x2000: a program, not a library";
    }
    return "";
}

std::string headers_fault(const pe_image& image)
{
    // This size is the bound that within_image and the TLS check measure against, so it has to be
    // plausible before they run. Exactly 64 MiB still passes.
    if (image.image_size() == 0 || image.image_size() > largest_image) {
        return "an image of " + std::to_string(image.image_size()) + " bytes (expected 1 to " +
               std::to_string(largest_image) + ")";
    }
    // The loader maps an image only at a multiple of 64 KiB; a base between
    // them leaves the module's runtime relocating itself by a wrong amount.
    if (image.image_base() % 0x10000 != 0 || image.image_base() == 0) {
        return "ImageBase " + hex(image.image_base()) + " (expected a multiple of 0x10000 above 0)";
    }
    // A zero alignment fails here too, through power_of_two. Section alignment 0x1000 with file
    // alignment 0x200 passes; the two swapped do not.
    if (!power_of_two(image.section_alignment()) || !power_of_two(image.file_alignment()) ||
        image.file_alignment() > image.section_alignment()) {
        return "section alignment " + hex(image.section_alignment()) + " and file alignment " +
               hex(image.file_alignment()) + " (expected powers of two, the file's no larger)";
    }
    // The headers must reach past the section table and fit in both the file and the image.
    // sections_fault relies on this value as the lowest address a section may take.
    if (image.headers_size() < image.section_table_end() || image.headers_size() > image.file_size() ||
        image.headers_size() > image.image_size()) {
        return "SizeOfHeaders " + hex(image.headers_size()) + " (expected at least " + hex(image.section_table_end()) +
               ", within the file's " + hex(image.file_size()) + " bytes and the image's " + hex(image.image_size()) +
               ")";
    }
    return "";
}

// A file that ends before the sections its headers place in it was cut short
// (a copy or download that stopped): said once, with both sizes, rather than
// as the first section that lies past its end.
std::string cut_short_fault(const pe_image& image)
{
    if (image.sections().size() > most_sections) {
        return "";
    }
    // Kept in 64 bits, because the sum of two 32-bit fields can exceed 32 bits and would wrap to a
    // small, harmless-looking end.
    uint64_t needed = 0;
    std::string last;
    for (const pe_section& section : image.sections()) {
        const uint64_t end = uint64_t{section.raw_offset} + section.raw_size;
        // Sections without file bytes do not count, as their offset means nothing. A file of
        // 0x3000 bytes with a section of 0x1000 bytes at 0x2800 needs 0x3800 and is reported as
        // cut short, under that section's name.
        if (section.raw_size != 0 && end > needed) {
            needed = end;
            last = section.name;
        }
    }
    // Headers that place sections far past any gauge's size are damaged, not cut short.
    if (needed <= image.file_size() || needed > largest_image) {
        return "";
    }
    return "the file is cut short: it has " + std::to_string(image.file_size()) + " bytes, its headers place " +
           std::to_string(needed) + " (to the end of section '" + last + "')";
}

std::string sections_fault(const pe_image& image)
{
    if (image.sections().empty() || image.sections().size() > most_sections) {
        return std::to_string(image.sections().size()) + " sections (expected 1 to " + std::to_string(most_sections) +
               ")";
    }
    // Starting from the headers' end keeps the first section off the headers. From there each
    // section must start at or after the end of the one before, so the table has to be in
    // ascending address order; gaps are allowed.
    uint64_t previous_end = image.headers_size();
    for (const pe_section& section : image.sections()) {
        const std::string name = "section '" + section.name + "'";
        if (section.raw_size != 0 &&
            (section.raw_offset > image.file_size() || image.file_size() - section.raw_offset < section.raw_size)) {
            return name + " has " + hex(section.raw_size) + " bytes at " + hex(section.raw_offset) +
                   ", past the end of the file (" + hex(image.file_size()) + ")";
        }
        // The larger of the two sizes is taken: with 0x1800 in memory and 0x1a00 in the file, the
        // section claims 0x1a00 bytes of addresses, both for the image's bound and for the overlap
        // test.
        const uint64_t extent = std::max(section.virtual_size, section.raw_size);
        if (!within_image(image, section.virtual_address, extent)) {
            return name + " spans " + hex(section.virtual_address) + " + " + hex(extent) + ", past the image's " +
                   hex(image.image_size()) + " bytes";
        }
        if (section.virtual_address < previous_end) {
            return name + " starts at " + hex(section.virtual_address) + ", inside what comes before it (up to " +
                   hex(previous_end) + ")";
        }
        previous_end = section.virtual_address + extent;
    }
    // An entry point of 0 is accepted, since a library may have none.
    if (image.entry_point() != 0 && !in_executable_section(image, image.entry_point())) {
        return "the entry point " + hex(image.entry_point()) + " lies in no code section";
    }
    return "";
}

std::string directories_fault(const pe_image& image)
{
    constexpr size_t certificates = 4;  // a file offset, not an address of the image
    for (size_t index = 0; index < 16; ++index) {
        const pe_image::directory dir = image.directory_at(index);
        // Address and size both 0 mark a directory the module does not have. Only one of them
        // being 0 is still examined below.
        if (index == certificates || (dir.rva == 0 && dir.size == 0)) {
            continue;
        }
        if (!within_image(image, dir.rva, dir.size)) {
            return "data directory " + std::to_string(index) + " spans " + hex(dir.rva) + " + " + hex(dir.size) +
                   ", past the image's " + hex(image.image_size()) + " bytes";
        }
        // The loader takes a directory of no bytes for none: the exports,
        // imports or resources read from its address would not be the ones
        // the loader finds.
        if (index <= 2 && dir.size == 0) {
            return "data directory " + std::to_string(index) + " (" +
                   (index == 0 ? "exports" : index == 1 ? "imports" : "resources") + ") is at " + hex(dir.rva) +
                   " with a size of 0";
        }
    }
    return "";
}

std::string exports_fault(const pe_image& image)
{
    // The result is dropped on purpose: the call is here so that a pe_error raised while reading
    // the name becomes an exports fault in module_image_fault.
    image.export_library_name();
    for (const pe_export& entry : image.exports()) {
        // A forwarded export's address leads to the text naming another library's function, not to
        // code or data of its own, so it is not held to this rule. An export without a name is
        // reported by ordinal, as in #12.
        if (!entry.forwarded && image.section_of(entry.rva) == nullptr) {
            return "the export " + (entry.name.empty() ? "#" + std::to_string(entry.ordinal) : entry.name) + " at " +
                   hex(entry.rva) + " lies in no section";
        }
    }
    return "";
}

std::string imports_fault(const pe_image& image)
{
    // Read on every platform, so a pe_error from the import tables is reported even where the
    // lookup below is not compiled in.
    const std::vector<pe_import_library> libraries = image.imports();
#if defined(_WIN32)
    // A function the module imports from a library already in the process
    // must be there: Wine's loader would put a stub in its place that ends
    // the program when called (Windows' would refuse the module).
    for (const pe_import_library& library : libraries) {
        // Only asks for a library already in the process and neither loads it nor adds a
        // reference. One that is not there is passed over, so its absence is not reported.
        HMODULE loaded = GetModuleHandleA(library.name.c_str());
        if (loaded == nullptr) {
            continue;
        }
        for (const std::string& function : library.functions) {
            // A leading # marks an import by ordinal: #17 becomes the number 17, which
            // GetProcAddress takes in the low 16 bits of its name argument.
            FARPROC found = function.starts_with("#")
                                ? GetProcAddress(loaded, MAKEINTRESOURCEA(std::atoi(function.c_str() + 1) & 0xFFFF))
                                : GetProcAddress(loaded, function.c_str());
            if (found == nullptr) {
                return library.name + " has no function '" + function.substr(0, 80) + "'";
            }
        }
    }
#endif
    return "";
}

std::string tls_fault(const pe_image& image)
{
    auto tls = image.tls();
    if (!tls) {
        return "";
    }
    // TLS fields hold full addresses that include ImageBase, unlike the rvas elsewhere. With base
    // 0x10000000 and size 0x5000, 0x10004fff is inside and 0x10005000 is not.
    auto inside = [&](uint32_t address) {
        return address >= image.image_base() && address - image.image_base() < image.image_size();
    };
    for (uint32_t address : {tls->data_start, tls->data_end, tls->index_address}) {
        if (address != 0 && !inside(address)) {
            return "the TLS directory points at " + hex(address) + ", outside the image";
        }
    }
    if (tls->data_end < tls->data_start) {
        return "the TLS data ends at " + hex(tls->data_end) + " before it starts at " + hex(tls->data_start);
    }
    for (uint32_t callback : tls->callbacks) {
        // The base is taken off only after inside has accepted the address, so the subtraction
        // cannot wrap.
        if (!inside(callback) || !in_executable_section(image, static_cast<uint32_t>(callback - image.image_base()))) {
            return "the TLS callback " + hex(callback) + " lies in no code section";
        }
    }
    return "";
}

std::string relocations_fault(const pe_image& image)
{
    for (const auto& [rva, type] : image.relocations()) {
        if (type == relocation_absolute) {
            continue;
        }
        if (type != relocation_high_low) {
            return "a base relocation of type " + std::to_string(type) + " at " + hex(rva) + " (expected 0 or 3)";
        }
        // All four patched bytes must fit: at 0x4ffd in an image of 0x5000 bytes only three
        // remain, which is a fault.
        if (!within_image(image, rva, 4)) {
            return "a base relocation patches " + hex(rva) + ", outside the image";
        }
    }
    return "";
}

std::string resources_fault(const pe_image& image)
{
    for (const pe_resource& resource : image.resources()) {
        if (resource.type != resource_type_bitmap) {
            continue;
        }
        try {
            // dib_error is caught here rather than in module_image_fault, which catches only
            // pe_error; this also lets the message say which bitmap failed.
            dib::check(resource.data);
        } catch (const dib::dib_error& error) {
            return "bitmap " + (resource.named ? std::string("(by name)") : hex(resource.id)) + ": " + error.what();
        }
    }
    return "";
}

}  // namespace

std::string module_image_fault(const pe_image& image)
{
    struct step {
        const char* check;
        std::function<std::string(const pe_image&)> run;
    };
    // The size check comes first so that a truncated file is described as such, not by whatever
    // its missing part breaks. Format and headers precede the checks that depend on the image size
    // and sections.
    static const step steps[] = {
        {"size", cut_short_fault},      {"format", format_fault},
        {"headers", headers_fault},     {"sections", sections_fault}, {"directories", directories_fault},
        {"exports", exports_fault},     {"imports", imports_fault},
        {"resources", resources_fault}, {"TLS", tls_fault},           {"relocations", relocations_fault},
    };
    for (const step& s : steps) {
        std::string fault;
        try {
            // A check may return its fault or throw pe_error; both end up as text behind the
            // step's name, and the first one ends the run.
            fault = s.run(image);
        } catch (const pe_error& error) {
            fault = error.what();
        }
        if (!fault.empty()) {
            return std::string(s.check) + ": " + fault;
        }
    }
    return "";
}

std::string module_file_fault(const std::filesystem::path& file)
{
    std::error_code unreadable;
    if (!std::filesystem::is_regular_file(file, unreadable)) {
        return "file: not a regular file" + (unreadable ? " (" + unreadable.message() + ")" : std::string());
    }
    const uintmax_t size = std::filesystem::file_size(file, unreadable);
    if (unreadable) {
        return "file: cannot be read (" + unreadable.message() + ")";
    }
    // Tested before from_file, so an oversized file is turned away by its size alone, without
    // being parsed.
    if (size > largest_image) {
        return "file: " + std::to_string(size) + " bytes (expected at most " + std::to_string(largest_image) + ")";
    }
    try {
        return module_image_fault(pe_image::from_file(file));
    } catch (const pe_error& error) {
        return std::string("headers: ") + error.what();
    }
}

std::string module_load_refusal(const std::filesystem::path& file)
{
#if defined(_WIN32)
    return module_file_fault(file);
#else
    std::error_code unreadable;
    if (!std::filesystem::is_regular_file(file, unreadable)) {
        return "file: not a regular file" + (unreadable ? " (" + unreadable.message() + ")" : std::string());
    }
    const uintmax_t size = std::filesystem::file_size(file, unreadable);
    if (unreadable || size > largest_image) {
        return "file: " + std::to_string(size) + " bytes (expected at most " + std::to_string(largest_image) + ")";
    }
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    // A file too short for the whole header, or one that cannot be opened, fails the stream test
    // and gets the same answer as a foreign format.
    if (!in || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_type != ET_DYN) {
        return "file: not a shared object of this build (expected a 64-bit ELF shared object; this build loads no "
               "PE image)";
    }
    // The loader maps what the program headers give: each must lie in the file.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
        header.e_phoff + uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) > size) {
        return "headers: the program headers lie past the end of the file";
    }
    // An offset of 0 means there is no section header table, which is allowed because loading
    // works from the program headers.
    if (header.e_shoff != 0 && header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize > size) {
        return "headers: the section headers lie past the end of the file (" + std::to_string(size) + " bytes)";
    }
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof(Elf64_Phdr)));
        in.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (!in) {
            return "headers: program header " + std::to_string(i) + " cannot be read";
        }
        // Only the bytes taken from the file are bounded; a segment may be larger in memory, as
        // zero-filled data is. Comparing the offset first keeps the subtraction from wrapping.
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
            return "sections: segment " + std::to_string(i) + " has " + std::to_string(segment.p_filesz) +
                   " bytes at " + std::to_string(segment.p_offset) + ", past the end of the file (" +
                   std::to_string(size) + " bytes)";
        }
    }
    return "";
#endif
}

}  // namespace module_file
