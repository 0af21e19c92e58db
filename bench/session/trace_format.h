#pragma once

// The call trace as the bench shows it: one JSON object per entry (the
// lines of trace.jsonl, the entries of GET /api/trace) and one line of text
// per entry (`gauge-bench trace`), with the catalogue's names beside the
// numbers. bench/README.md describes both.

#include "call_trace.h"

#include <nlohmann/json.hpp>

#include <string>

namespace bench {

nlohmann::ordered_json trace_entry_json(const standin::trace_entry& entry);
std::string trace_entry_text(const standin::trace_entry& entry);

// "module" or "host": whose call it was.
const char* trace_caller(const standin::trace_entry& entry);

}  // namespace bench
