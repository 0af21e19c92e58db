#pragma once

// The pictures of one gauge over a run, kept light: each distinct picture
// (by a hash of its pixels) is stored once however often it comes back, and
// most are stored as only the part that differs from a whole "key" picture,
// the rest of the part left transparent. The parts go one under another into
// a few sheet PNGs, so a long run makes a few files a gauge, not thousands.
//
// Drawing a part over its key with ordinary "over" composition gives the
// picture back exactly: a part is made only when every pixel in it that
// differs from the key is opaque (a needle over its face); any other picture
// becomes a new key, stored whole.

#include "gauge_renderer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench {

class picture_writer;

struct picture_hash {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const picture_hash&) const = default;
};

picture_hash hash_picture(const render::picture& picture);

// Where a distinct picture is: rows [top, top + height) of sheet `sheet`,
// drawn at (x, y) of the gauge over picture `key` (-1: it is whole).
struct sheet_entry {
    int sheet = 0;
    int top = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int key = -1;
};

struct sheet_options {
    bool parts = true;        // false: every picture whole, one PNG each
    int sheet_rows = 4096;    // a sheet ends before it would grow taller
    double whole_above = 0.5; // a part larger than this share of the picture makes a new key instead
};

class gauge_sheets {
public:
    // Sheets are written by `writer` as <folder>/<stem>-NNN.png; names in
    // the report are "frames/<stem>-NNN.png" relative to the report folder.
    gauge_sheets(picture_writer& writer, std::filesystem::path report_folder, std::string stem,
                 sheet_options options = {});

    // The index of the picture among this gauge's distinct pictures.
    int add(const render::picture& picture);
    // Queues the last, unfilled sheet. Call once, after the last add.
    void finish();

    const std::vector<sheet_entry>& entries() const { return entries_; }
    const std::vector<std::string>& sheets() const { return sheets_; }

private:
    struct hash_of_hash {
        size_t operator()(const picture_hash& hash) const { return static_cast<size_t>(hash.low); }
    };
    bool part_of_key(const render::picture& picture, sheet_entry& entry, render::picture& part) const;
    void place(render::picture part, sheet_entry entry);
    void end_sheet();

    picture_writer& writer_;
    std::filesystem::path folder_;
    std::string stem_;
    sheet_options options_;
    std::unordered_map<picture_hash, int, hash_of_hash> known_;
    render::picture key_;
    int key_index_ = -1;
    std::vector<uint32_t> pending_pixels_;           // the parts of the sheet being filled, one after another
    std::vector<std::pair<int, int>> pending_sizes_;  // and their widths and heights
    int pending_rows_ = 0;
    int pending_width_ = 0;
    std::vector<sheet_entry> entries_;
    std::vector<std::string> sheets_;
};

}  // namespace bench
