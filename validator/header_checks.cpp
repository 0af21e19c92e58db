// The records a host reads first: the linkage, the import table as the file
// gave it, and the gauge header.
#include "number_text.h"
#include "record_check_support.h"
#include "record_checks.h"

#include <cstring>

namespace validator::records {

// Tests the records a gauge module exposes against the values a host expects, noting every
// mismatch in a findings object instead of stopping at the first. The load check works from the
// problem text held by the context, so it can report on a module that could not be opened. The
// other three hand a lambda to with_module, which supplies the module to read. Because a failure
// does not end a lambda, later tests still run after it, so a pointer must be tested before
// anything is read through it.
check_result check_load(check_context& context)
{
    findings found;
    const std::string& problem = context.module_problem();
    // An empty text means the module loaded; otherwise the text itself becomes the failure.
    if (!problem.empty()) {
        found.fail(problem);
    }
    found.summary("loaded; Linkage and ImportTable found by name");
    return found.result("records.load");
}

check_result check_linkage(check_context& context)
{
    return with_module(context, "records.linkage", [](standin::gauge_module& module, findings& found) {
        const GAUGE_LINKAGE& linkage = module.linkage();
        if (linkage.module_id != GAUGE_MODULE_ID) {
            found.fail("Linkage's module id is " + hex(static_cast<uint32_t>(linkage.module_id)) + ", expected 0x13");
        }
        // Either routine missing is enough to fail, and the message does not tell which one it
        // was.
        if (linkage.module_init == nullptr || linkage.module_deinit == nullptr) {
            found.fail("Linkage names no module init or deinit routine");
        }
        if (linkage.reserved[0] != 0 || linkage.reserved[1] != 0) {
            found.fail("Linkage's two words after the routines are " + hex(linkage.reserved[0]) + " and " +
                       hex(linkage.reserved[1]) + ", expected 0 and 0");
        }
        // The two versions are easily swapped: 0x800 is 2048, while the gauge header's 800 is
        // 0x320. A module that puts 800 here fails with the added hint.
        if (linkage.link_version != GAUGE_LINK_VERSION) {
            found.fail("Linkage's link version is " + hex(static_cast<uint32_t>(linkage.link_version)) +
                       ", expected 0x800" +
                       (linkage.link_version == GAUGE_HEADER_VERSION ? " (800 is the gauge header's version)" : ""));
        }
        // A null first entry already ends the list, so the second is looked at only when the first
        // is set.
        if (linkage.gauge_headers[0] == nullptr) {
            found.fail("Linkage lists no gauge header");
        } else if (linkage.gauge_headers[1] != nullptr) {
            found.fail("Linkage lists a second gauge header where a null entry must end the list");
        }
        found.summary("module id 0x13, link version 0x800, one gauge header then null");
    });
}

check_result check_import_table(check_context& context)
{
    return with_module(context, "records.import_table", [](standin::gauge_module& module, findings& found) {
        // The copy from load time matters: once a host has filled in the panels pointer, the null
        // test below would fail for a good module.
        const GAUGE_IMPORT_TABLE& table = module.import_table_at_load();
        if (table.panels.id != IMPORT_ID_PANELS) {
            found.fail("ImportTable entry 1 has id " + hex(static_cast<uint32_t>(table.panels.id)) + ", expected 0x0F");
        }
        if (table.panels.panels != nullptr) {
            found.fail("ImportTable entry 1 already holds a pointer before the host fills it");
        }
        if (table.end.id != 0 || table.end.panels != nullptr) {
            found.fail("ImportTable entry 2 is not all zero: the table has no end");
        }
        found.summary("entry 0x0F with a null pointer, then the zero entry");
    });
}

check_result check_header(check_context& context)
{
    // Only the last extension is dropped, so "a.b.gau" must hold a gauge named "a.b".
    std::string file_stem = context.module_file().stem().string();
    return with_module(context, "records.header", [&](standin::gauge_module& module, findings& found) {
        const GAUGEHDR& header = module.header();
        if (header.header_version != GAUGE_HEADER_VERSION) {
            found.fail("the gauge header's version is " + std::to_string(header.header_version) + " (" +
                       hex(static_cast<uint32_t>(header.header_version)) + "), expected 800 (0x320)" +
                       (header.header_version == GAUGE_LINK_VERSION ? ": 0x800 is Linkage's link version" : ""));
        }
        // Declared outside the branches because the summary uses it too; it stays empty when the
        // header has no name.
        std::string name;
        if (header.gauge_name == nullptr) {
            found.fail("the gauge header has no name");
        } else {
            // At most 256 bytes are read, which bounds the scan when the terminator is missing. A
            // longer name is cut there, and the comparison with the file's stem is case-sensitive.
            name.assign(header.gauge_name, strnlen(header.gauge_name, 256));
            if (name != file_stem) {
                found.fail("the gauge is named \"" + name + "\" but its file is " +
                           context.module_file().filename().string() + "; a module file is its gauge name with .gau");
            }
        }
        if (header.size_x_mm != 100) {
            found.fail("the gauge header gives a width of " + std::to_string(header.size_x_mm) + " mm, expected 100");
        }
        if (header.size_y_mm != 0) {
            found.fail("the gauge header gives a height of " + std::to_string(header.size_y_mm) +
                       " mm, expected 0 (not given)");
        }
        if (header.element_list == nullptr) {
            found.fail("the gauge header has no element list");
        }
        if (header.service_callback == nullptr) {
            found.fail("the gauge header has no service callback");
        }
        if (header.mouse_list == nullptr) {
            found.fail("the gauge header has no mouse list (a gauge without areas has the empty list)");
        }
        // One message covers all these fields. The float offsets are compared exactly, so even a
        // tiny nonzero offset fails.
        if (header.user_data != 0 || header.parameters != nullptr || header.usage != nullptr || header.reserved != 0 ||
            header.offset_x != 0.0f || header.offset_y != 0.0f || header.position_x != 0 || header.position_y != 0) {
            found.fail("the gauge header sets fields that must be zero (user data, parameters, offsets, position)");
        }
        for (void* slot : header.host_reserved) {
            if (slot != nullptr) {
                found.fail("the gauge header fills a field that belongs to the host");
                // One filled slot is enough; stopping here keeps several from repeating the same
                // failure.
                break;
            }
        }
        found.summary("version 800, \"" + name + "\", 100 mm wide, its height left to its proportions");
    });
}

}  // namespace validator::records
