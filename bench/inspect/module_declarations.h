#pragma once

// Everything a module declares, read from the module itself: its gauge
// header, element chain (kinds, bitmaps, positions, pivots, draw flags,
// sources with their catalogue names, calibration tables and ranges), mouse
// list (boxes, cursors, tooltips, handlers), the variables it refreshes at
// an update, the named variables it registers at install, its bitmap
// resources and its version resource. `gauge-bench inspect` prints it; the
// catalogue's test holds the catalogue to it.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>

namespace bench {

struct session_gauge;

// Loads the module on the stand-in host (which must hold no other module's
// gauge at the time), installs, initialises, updates once and kills its
// gauge to see its variable list and registrations, and returns the JSON
// `inspect --json` prints. `native_bitmap_folder` is where a native module's
// bitmaps lie (empty in the win32 build, whose modules carry them).
nlohmann::json inspect_module(const std::filesystem::path& file, const std::filesystem::path& native_bitmap_folder);

// What a gauge already loaded and on the panel declares of its element
// chain and mouse list, as `inspect --json` gives its "elements" and
// "mouse": {"gauge", "size", "elements", "mouse"}, for the tables drawn on
// the dial. `bitmaps` gives the sizes the host read, by id; no service is
// called.
nlohmann::json loaded_gauge_tables(const session_gauge& gauge);

// The same for people.
void print_declarations(std::ostream& out, const nlohmann::json& declarations);

}  // namespace bench
