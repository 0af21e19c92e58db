#pragma once

// Every exported record of a loaded module written out as text, field by
// field, the way the host reads them: the linkage, the import table, the
// gauge header, each element of the chain with its lists and tables, and the
// mouse list. Pointers are written as what they point to: a record seen
// before by its label, a record seen for the first time by a new label and
// its contents, a function by the order it was first met in. Two modules
// whose records hold the same values and share the same things give the same
// text, whatever addresses the build chose; bytes no field covers must be
// zero and are reported otherwise. The text is the same in both trees.

#include "gauge_module.h"

#include <string>

namespace record_dump {

std::string dump_records(const standin::gauge_module& module);

}  // namespace record_dump
