// The records after loading, before any gauge is created: the linkage, the
// import table as the file gave it, the gauge header, the element chain and
// its calibration tables, and the mouse list.
//
// Each check lives beside the records it reads; this is their running order.
#include "checks.h"
#include "record_checks.h"

namespace validator {

using namespace records;

std::vector<check_definition> record_checks()
{
    return {
        {"records.load", "the host loads the module and finds its two records", check_needs::file, check_load},
        {"records.linkage", "module id 0x13, link version 0x800, one gauge header then null", check_needs::module,
         check_linkage},
        {"records.import_table", "entry 0x0F with a null pointer before the host fills it, then the end",
         check_needs::module, check_import_table},
        {"records.header", "header version 800, the file's name, 100 x 0 mm, callbacks and lists present",
         check_needs::module, check_header},
        {"records.chain_walk", "the chain from the root ends, visits each element once, single-entry next lists",
         check_needs::module, check_chain_walk},
        {"records.element_kinds", "known kinds with the values and callbacks each kind needs", check_needs::module,
         check_element_kinds},
        {"records.failure_lists", "every failure list is the one all-zero record", check_needs::module,
         check_failure_lists},
        {"records.draw_flags", "draw flags 0x83 or 0x4083, hide bit clear at load", check_needs::module,
         check_draw_flags},
        {"records.bitmap_ids", "bitmap ids are multiples of 0x100, each used by one element", check_needs::module,
         check_bitmap_ids},
        {"records.bitmap_sizes", "needle pivots inside their bitmaps, icon frames alike, strips fit their windows",
         check_needs::module, check_bitmap_sizes},
        {"records.calibration", "each needle has its own table of 2 to 11 strictly rising points", check_needs::module,
         check_calibration},
        {"records.mouse_list", "parent, tooltip, areas with handlers, end of parent, end of list", check_needs::module,
         check_mouse_list},
    };
}

}  // namespace validator
