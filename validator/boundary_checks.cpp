// The module's boundary, read from its file alone: a PE32 i386 DLL with
// exactly the two data exports, the imports the frame needs, every bitmap
// its chain names in language 1033, nothing unused, and its version; and,
// for a module of this tree, the bitmaps and file version it declares.
#include "checks.h"
#include "module_catalogue.h"
#include "record_walk.h"
#include "loaded_module.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace validator {
namespace {

// Judges a module's file by a fixed set of rules, one function for each, and hands them out as the
// table in boundary_checks. A check first asks image_or_result for the PE image and, when it gets
// null, returns the result already filled in there. Otherwise it gathers failures in a findings
// object and turns that into its result. check_bitmaps and check_unused_resources also load the
// module, because the ids its chain names come from the loaded records. check_declared_resources
// instead compares the file with the module's entry in module_catalogue.
constexpr uint32_t us_english = 1033;

std::string hex(uint32_t value)
{
    // The longest text is 0x and eight digits with the closing NUL, 11 characters, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

bool same_name(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one. The casts are needed since tolower is undefined for negative char values. Case
    // is ignored as Windows does for file names, so KERNEL32.DLL equals KERNEL32.dll.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The PE image, or a result that says why the check cannot look at one.
const module_file::pe_image* image_or_result(check_context& context, const char* name, check_result& out, bool is_format_check)
{
    // The name is set before any return, so a result handed back early already carries it.
    out.name = name;
    if (context.native_module()) {
        out.status = check_status::skipped;
        out.message = "an ELF shared object of the native build: the PE boundary is checked in the win32 build";
        return nullptr;
    }
    std::string why;
    const module_file::pe_image* image = context.pe(why);
    if (image == nullptr) {
        // Only pe.format fails a file that is not a PE image, and it gives the reason. The other
        // checks are skipped and point to it, so one unreadable file does not fail them all.
        out.status = is_format_check ? check_status::fail : check_status::skipped;
        out.message = is_format_check ? why : "not a PE file (see pe.format)";
    }
    return image;
}

check_result check_format(check_context& context)
{
    // Used only for the early return; once there is an image, the result comes from findings.
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.format", out, true);
    if (image == nullptr) {
        return out;
    }
    findings found;
    // The message shows the values found: a 64-bit x64 DLL would read machine 0x8664 with header
    // 0x20b.
    if (!image->is_pe32_i386()) {
        found.fail("machine " + hex(image->machine()) + " with optional header " + hex(image->optional_magic()) +
                   ": not a PE32 file for i386 (machine 0x14c, header 0x10b)");
    }
    // Tested apart from the machine type, so a file wrong in both ways gets both messages.
    if (!image->is_dll()) {
        found.fail("its characteristics " + hex(image->characteristics()) +
                   " lack the DLL flag 0x2000: a program, not a library");
    }
    found.summary("PE32 i386 DLL, " + std::to_string(image->sections().size()) + " sections");
    return found.result("pe.format");
}

check_result check_exports(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.exports", out, false);
    if (image == nullptr) {
        return out;
    }
    findings found;
    // Holds only the names that passed every test in the loop. A Linkage exported as a function is
    // therefore failed there and again below as a missing data symbol.
    std::set<std::string> data_exports;
    for (const module_file::pe_export& entry : image->exports()) {
        // An export may have no name, and then its ordinal identifies it in the messages.
        std::string what = entry.name.empty() ? "ordinal " + std::to_string(entry.ordinal) : "'" + entry.name + "'";
        const module_file::pe_section* section = image->section_of(entry.rva);
        // The order of these tests matters. A forwarder's address leads to the text naming its
        // target, so its section says nothing about data or code, and a null section must be ruled
        // out before executable() is asked.
        if (entry.forwarded) {
            found.fail("exports " + what + " as a forwarder to another library");
        } else if (section == nullptr) {
            found.fail("exports " + what + " at " + hex(entry.rva) + ", an address in no section");
        } else if (section->executable()) {
            found.fail("exports the function " + what + " (its address lies in the code section " + section->name +
                       "); a gauge module exports no functions");
        } else if (entry.name != "Linkage" && entry.name != "ImportTable") {
            found.fail("exports " + what + " besides Linkage and ImportTable");
        } else {
            data_exports.insert(entry.name);
        }
    }
    // The loop above rejects what is too much; this one finds what is lacking.
    for (const char* required : {"Linkage", "ImportTable"}) {
        if (data_exports.count(required) == 0) {
            found.fail(std::string("does not export the data symbol ") + required);
        }
    }
    std::string library = image->export_library_name();
    std::string file = context.module_file().filename().string();
    // An export directory without a library name is accepted. A name that differs from the file's
    // only in case is accepted too.
    if (!library.empty() && !same_name(library, file)) {
        found.fail("its export directory names it '" + library + "', not its file name '" + file + "'");
    }
    found.summary("exactly Linkage and ImportTable, both data");
    return found.result("pe.exports");
}

check_result check_imports(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.imports", out, false);
    if (image == nullptr) {
        return out;
    }
    findings found;
    std::string listed;
    const module_file::pe_import_library* kernel = nullptr;
    // kernel points into this vector, so it has to be a local that lives until the function list
    // has been searched.
    std::vector<module_file::pe_import_library> imports = image->imports();
    for (const module_file::pe_import_library& library : imports) {
        listed += (listed.empty() ? "" : ", ") + library.name;
        if (same_name(library.name, "KERNEL32.dll")) {
            kernel = &library;
        } else if (same_name(library.name, "msvcrt.dll")) {
            // The C runtime is accepted whatever functions are taken from it.
            continue;
        } else if (same_name(library.name, "GaugeSound.dll") || same_name(library.name, "GaugeSound")) {
            // The sound library is caught with and without its extension, ahead of the general
            // branch, so that the message can explain the consequence.
            found.fail("links against " + library.name +
                       " instead of loading it by name: the module would not load without the sound library");
        } else if (library.name.size() > 4 && same_name(library.name.substr(library.name.size() - 4), ".gau")) {
            // The length test keeps the subtraction from wrapping around on a short name. The last
            // four characters decide, in any case: other.GAU counts as a gauge.
            found.fail("links against another gauge module, " + library.name);
        } else {
            found.fail("imports " + library.name + " (" + std::to_string(library.functions.size()) +
                       " functions); a gauge module takes only KERNEL32.dll and msvcrt.dll");
        }
    }
    // A missing library gives one failure here instead of one for each of the four functions.
    if (kernel == nullptr) {
        found.fail("imports nothing from KERNEL32.dll, so it cannot bind the sound library by name");
    } else {
        for (const char* needed : {"LoadLibraryA", "GetModuleHandleA", "GetProcAddress", "FreeLibrary"}) {
            // Function names are compared exactly, unlike library names, because the Windows
            // loader looks exports up with regard to case.
            if (std::find(kernel->functions.begin(), kernel->functions.end(), needed) == kernel->functions.end()) {
                found.fail(std::string("does not import ") + needed +
                           " from KERNEL32.dll, which the sound library binding uses");
            }
        }
    }
    found.summary(listed.empty() ? "no imports" : listed);
    return found.result("pe.imports");
}

// Bitmap resources by id, each with the languages it is given in.
std::map<uint32_t, std::vector<const module_file::pe_resource*>> bitmap_resources(const std::vector<module_file::pe_resource>& resources)
{
    // The map holds pointers into the caller's vector, which must outlive it and stay unchanged.
    std::map<uint32_t, std::vector<const module_file::pe_resource*>> bitmaps;
    for (const module_file::pe_resource& resource : resources) {
        // Resources under a text id have no number to be filed by, so they are left out and
        // callers must look for them on their own.
        if (resource.type == module_file::resource_type_bitmap && !resource.named) {
            bitmaps[resource.id].push_back(&resource);
        }
    }
    return bitmaps;
}

check_result check_bitmaps(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.bitmaps", out, false);
    if (image == nullptr) {
        return out;
    }
    // Loading comes after the image test, so a native module or a file that is not PE never gets
    // this far.
    loaded_module loaded(context.module_file());
    // Kept in a variable because bitmaps points into it.
    std::vector<module_file::pe_resource> resources = image->resources();
    auto bitmaps = bitmap_resources(resources);
    findings found;
    size_t checked = 0;
    for (const standin::named_bitmap& wanted : standin::bitmaps_named_by(loaded.chain())) {
        auto present = bitmaps.find(wanted.id);
        std::string what = "bitmap " + hex(wanted.id) + " (" + wanted.role + " of " + wanted.element + ")";
        if (present == bitmaps.end()) {
            found.fail(what + " is not among the module's resources");
            continue;
        }
        const module_file::pe_resource* english = nullptr;
        for (const module_file::pe_resource* resource : present->second) {
            // Any other language is a failure even when the 1033 version is there as well.
            if (resource->language == us_english) {
                english = resource;
            } else {
                found.fail(what + " is given in language " + std::to_string(resource->language) + ", not 1033");
            }
        }
        // Nothing needs adding here: an entry in the map has at least one resource, so without a
        // 1033 one the loop above has already failed the others.
        if (english == nullptr) {
            continue;
        }
        std::string why;
        // Only whether the data can be read matters here; the shape itself is dropped, as
        // records.bitmap_sizes measures it.
        if (!module_file::read_bitmap_shape(english->data, why)) {
            found.fail(what + " is not a usable bitmap: " + why);
        }
        ++checked;
    }
    found.summary(std::to_string(checked) + " bitmaps named by the chain, each in language 1033");
    return found.result("pe.bitmaps");
}

check_result check_unused_resources(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.unused_resources", out, false);
    if (image == nullptr) {
        return out;
    }
    loaded_module loaded(context.module_file());
    // Collects the ids the chain uses, to be looked up for each resource below.
    std::set<uint32_t> named;
    for (const standin::named_bitmap& wanted : standin::bitmaps_named_by(loaded.chain())) {
        named.insert(wanted.id);
    }
    findings found;
    size_t count = 0;
    for (const module_file::pe_resource& resource : image->resources()) {
        ++count;
        std::string id = resource.named ? "a named id" : hex(resource.id);
        // The version resource is expected, and pe.version judges it. It still counts towards the
        // total.
        if (resource.type == module_file::resource_type_version) {
            continue;
        }
        // What is left must be a bitmap whose number the chain names. A bitmap under a text id
        // fails at once, since the chain names bitmaps by number.
        if (resource.type != module_file::resource_type_bitmap) {
            found.fail("resource " + id + " of type " + std::to_string(resource.type) +
                       " is neither a bitmap nor the version resource");
        } else if (resource.named || named.count(resource.id) == 0) {
            found.fail("bitmap " + id + " belongs to no element of the chain");
        }
    }
    found.summary(std::to_string(count) + " resources, every bitmap used");
    return found.result("pe.unused_resources");
}

// The printable text of a UTF-16 block, other characters as NULs.
std::string narrow_utf16(const std::vector<uint8_t>& data)
{
    std::string text;
    // Each pair of bytes becomes one character, so positions in the text are half the byte
    // offsets. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        // The low byte comes first: 0x46 0x00 gives 0x46, the letter F, while 0x41 0x01 gives
        // 0x141, which is not printable ASCII and becomes a NUL. string_value relies on those NULs
        // as separators.
        unsigned code = data[i] | data[i + 1] << 8;
        text.push_back(code >= 0x20 && code < 0x7f ? static_cast<char>(code) : '\0');
    }
    return text;
}

std::string string_value(const std::string& text, const std::string& key)
{
    // The NUL added to the key makes the match end where the key ends, so a longer name that
    // merely begins with it is not taken.
    size_t at = text.find(key + '\0');
    if (at == std::string::npos) {
        return "";
    }
    at += key.size();
    // Passes the key's terminator and the padding that aligns the value. For FileVersion, two NULs
    // and then 1.2 with its NUL, the result is 1.2.
    while (at < text.size() && text[at] == '\0') {
        ++at;
    }
    size_t end = text.find('\0', at);
    // A value without a closing NUL runs to the end of the text. A key followed by nothing but
    // NULs gives an empty string, the same as a key that is absent.
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

check_result check_version(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "pe.version", out, false);
    if (image == nullptr) {
        return out;
    }
    findings found;
    std::vector<const module_file::pe_resource*> versions;
    // versions points into this vector, so it must stay alive to the end of the function.
    std::vector<module_file::pe_resource> resources = image->resources();
    for (const module_file::pe_resource& resource : resources) {
        if (resource.type == module_file::resource_type_version) {
            versions.push_back(&resource);
        }
    }
    // With several version resources the check fails but goes on to judge the first. With none it
    // stops below, as there is nothing to read.
    if (versions.size() != 1) {
        found.fail(std::to_string(versions.size()) + " version resources, where a module carries exactly one");
    }
    if (versions.empty()) {
        return found.result("pe.version");
    }
    const module_file::pe_resource& version = *versions.front();
    if (version.language != us_english) {
        found.fail("the version resource is in language " + std::to_string(version.language) + ", not 1033");
    }
    const std::vector<uint8_t>& data = version.data;
    size_t fixed = std::string::npos;
    // Looks for the signature of the fixed file information, 0xFEEF04BD stored low byte first. The
    // block is aligned to 4 bytes, hence the step. Asking for all its 52 bytes also keeps the
    // reads below, up to offset 23, inside the data.
    for (size_t i = 0; i + 52 <= data.size(); i += 4) {
        if (data[i] == 0xbd && data[i + 1] == 0x04 && data[i + 2] == 0xef && data[i + 3] == 0xfe) {
            fixed = i;
            break;
        }
    }
    // Reads a 32-bit value with its low byte first; the caller must make sure four bytes are
    // there. The top byte is cast before the shift because 0x80 or more moved up by 24 does not
    // fit a signed int.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                     static_cast<uint32_t>(data[at + 3]) << 24);
    };
    if (fixed == std::string::npos) {
        found.fail("the version resource has no fixed file information");
    } else {
        // The file version sits at offsets 8 and 12 and the product version at 16 and 20, each
        // with its more significant half first.
        uint32_t file_ms = word(fixed + 8), file_ls = word(fixed + 12);
        uint32_t product_ms = word(fixed + 16), product_ls = word(fixed + 20);
        // Each half packs two 16-bit numbers, so 0x00010000 and 0 read as 1.0.0.0.
        auto dotted = [](uint32_t ms, uint32_t ls) {
            return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xffff) + "." + std::to_string(ls >> 16) +
                   "." + std::to_string(ls & 0xffff);
        };
        if (file_ms != 0x00010000 || file_ls != 0) {
            found.fail("file version " + dotted(file_ms, file_ls) + ", expected 1.0.0.0");
        }
        if (product_ms != 0x00010000 || product_ls != 0) {
            found.fail("product version " + dotted(product_ms, product_ls) + ", expected 1.0.0.0");
        }
    }
    // The string table is read apart from the fixed block, so its values are judged even when that
    // block is absent.
    std::string text = narrow_utf16(data);
    std::string file_version = string_value(text, "FileVersion");
    std::string product_version = string_value(text, "ProductVersion");
    // Any text of digits and dots will do here, as the number may differ between modules.
    // check_declared_resources compares it with the declared one.
    if (file_version.empty() || file_version.find_first_not_of("0123456789.") != std::string::npos) {
        found.fail("the string table gives no FileVersion number (\"" + file_version + "\")");
    }
    if (product_version != "1.0") {
        found.fail("the string table gives ProductVersion \"" + product_version + "\", expected \"1.0\"");
    }
    // An absent description comes back empty and fails here too.
    if (string_value(text, "FileDescription").find("FS2004") == std::string::npos) {
        found.fail("the file description does not name the file as an FS2004 gauge");
    }
    found.summary("1.0.0.0, FileVersion \"" + file_version + "\", ProductVersion \"" + product_version + "\"");
    return found.result("pe.version");
}

// Declared and found shapes both go through this, so a message shows them in the same form, such
// as 64 x 32 at 24 bits.
std::string shape_text(int32_t width, int32_t height, int depth)
{
    return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(depth) + " bits";
}

// A module of this tree carries exactly the bitmaps its add_gauge_module
// declares, each of the declared size and depth, and the declared file
// version: what the art and the instrument were drawn and written for. A
// module of any other name has no declared table, so only its own chain
// judges its bitmaps (pe.bitmaps, records.bitmap_sizes).
check_result check_declared_resources(check_context& context)
{
    check_result out;
    const module_file::pe_image* image = image_or_result(context, "declared.resources", out, false);
    if (image == nullptr) {
        return out;
    }
    // The file name without its extension is the key to the catalogue, so a renamed copy of a
    // module is looked up under its new name.
    std::string gauge = context.module_file().stem().string();
    const module_catalogue::module* declared = module_catalogue::find(gauge);
    if (declared == nullptr) {
        out.status = check_status::skipped;
        out.message = "no declared table: " + gauge +
                      " is not a module of this tree, so its bitmaps are held to its chain alone";
        return out;
    }
    findings found;
    std::vector<module_file::pe_resource> resources = image->resources();
    auto bitmaps = bitmap_resources(resources);
    // This loop asks whether each declared bitmap is present and right; the one over bitmaps
    // further down asks whether each one present is declared. Both are needed for an exact match.
    for (const module_catalogue::bitmap& wanted : declared->bitmaps) {
        std::string what = "bitmap " + hex(static_cast<uint32_t>(wanted.id));
        std::string table = shape_text(wanted.width, wanted.height, wanted.depth);
        auto present = bitmaps.find(static_cast<uint32_t>(wanted.id));
        if (present == bitmaps.end()) {
            found.fail(what + " is declared (" + table + ") but is not among the module's resources");
            continue;
        }
        // Every language version must have the declared shape. The language itself is not judged
        // here but in pe.bitmaps.
        for (const module_file::pe_resource* resource : present->second) {
            std::string why;
            std::optional<module_file::bitmap_shape> shape = module_file::read_bitmap_shape(resource->data, why);
            if (!shape) {
                found.fail(what + " is not a usable bitmap (" + why + "), where " + table + " is declared");
            } else if (shape->width != wanted.width || shape->height != wanted.height ||
                       shape->depth != wanted.depth) {
                found.fail(what + " is " + shape_text(shape->width, shape->height, shape->depth) + ", where " +
                           table + " is declared");
            }
        }
    }
    // bitmap_resources leaves out bitmaps under a text id, so the comparison by number would miss
    // them. They are counted from the full list and reported as one failure.
    size_t named_bitmaps = 0;
    for (const module_file::pe_resource& resource : resources) {
        if (resource.type == module_file::resource_type_bitmap && resource.named) {
            ++named_bitmaps;
        }
    }
    if (named_bitmaps != 0) {
        found.fail(std::to_string(named_bitmaps) + " bitmaps under a text id, which no declared table holds");
    }
    for (const auto& [id, languages] : bitmaps) {
        if (declared->find_bitmap(static_cast<int32_t>(id)) == nullptr) {
            found.fail("bitmap " + hex(id) + " is not in the table declared for " + gauge);
        }
    }
    // A module without a version resource passes this loop untouched, and pe.version reports that.
    // The comparison is of text, so 1.0 does not equal 1.0.0.0.
    for (const module_file::pe_resource& resource : resources) {
        if (resource.type != module_file::resource_type_version) {
            continue;
        }
        std::string file_version = string_value(narrow_utf16(resource.data), "FileVersion");
        if (file_version != declared->file_version) {
            found.fail("the version resource gives FileVersion \"" + file_version + "\", where \"" +
                       declared->file_version + "\" is declared");
        }
    }
    found.summary(std::to_string(declared->bitmaps.size()) + " bitmaps and FileVersion \"" +
                  declared->file_version + "\" as declared for " + gauge);
    return found.result("declared.resources");
}

}  // namespace

std::vector<check_definition> boundary_checks()
{
    // The names are written again inside the check functions, so a rename must be made in both
    // places. A check that builds a loaded_module has to ask for check_needs::loaded_module here;
    // the others read only the file.
    return {
        {"pe.format", "the file is a PE32 DLL for i386", check_needs::file, check_format},
        {"pe.exports", "exactly the data exports Linkage and ImportTable, no function export", check_needs::file,
         check_exports},
        {"pe.imports", "only KERNEL32.dll and msvcrt.dll, with the four loader functions", check_needs::file,
         check_imports},
        {"pe.bitmaps", "every bitmap the chain names is a usable bitmap resource in language 1033",
         check_needs::loaded_module, check_bitmaps},
        {"pe.unused_resources", "no resource but the chain's bitmaps and the version", check_needs::loaded_module,
         check_unused_resources},
        {"pe.version", "one version resource: 1.0.0.0, product \"1.0\", an FS2004 gauge", check_needs::file,
         check_version},
        {"declared.resources", "a module of this tree: its bitmaps (id, size, depth) and file version as declared",
         check_needs::file, check_declared_resources},
    };
}

}  // namespace validator
