#pragma once

// What the bench accepts from its input files, checked where they are read so
// that a hostile file is refused with its place instead of reaching an
// allocation or an int that cannot hold it. bench/README.md lists the same.

#include <cstddef>
#include <cstdint>

namespace bench::limits {

// Panel layouts: a window, or a gauge's place in it.
inline constexpr int64_t picture_side = 16'384;             // pixels a side
inline constexpr int64_t picture_pixels = 16'777'216;       // pixels in all (4096 x 4096)
inline constexpr int64_t position = 65'536;                 // x and y within +-this
inline constexpr size_t panel_file_bytes = 1 << 20;         // 1 MiB

// Scenarios.
inline constexpr size_t scenario_file_bytes = 16 << 20;     // 16 MiB
inline constexpr int json_depth = 32;                       // arrays and objects inside each other
inline constexpr size_t json_string_bytes = 4096;           // any string or key
inline constexpr int64_t scenario_frames = 1'000'000;

// Flying and drawing.
inline constexpr int render_frames = 100'000;               // render/click --frames
inline constexpr int64_t default_max_pictures = 20'000;     // run: gauge pictures written
inline constexpr int64_t default_max_megabytes = 2'048;     // run: bytes the report may take on disk

// How much of an offending value a message quotes.
inline constexpr size_t quoted_characters = 80;

}  // namespace bench::limits
