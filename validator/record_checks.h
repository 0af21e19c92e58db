#pragma once

// The checks of the records after loading, before any gauge is created,
// each defined in the file of the records it reads; record_checks() lists
// them in the order they run.
#include "checks.h"

namespace validator::records {

// The linkage, the import table as the file gave it, the gauge header.
check_result check_load(check_context& context);
check_result check_linkage(check_context& context);
check_result check_import_table(check_context& context);
check_result check_header(check_context& context);

// The element chain as a list, and the fields every element carries.
check_result check_chain_walk(check_context& context);
check_result check_failure_lists(check_context& context);
check_result check_draw_flags(check_context& context);

// The fields of each element kind.
check_result check_element_kinds(check_context& context);

// The bitmaps the chain names and the resources that hold them.
check_result check_bitmap_ids(check_context& context);
check_result check_bitmap_sizes(check_context& context);

// The needles' calibration tables.
check_result check_calibration(check_context& context);

// The mouse list.
check_result check_mouse_list(check_context& context);

}  // namespace validator::records
