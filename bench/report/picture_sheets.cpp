/*
 * Stores a run of gauge pictures compactly as sheets of PNG files. add looks a picture up by hash
 * and returns the index of its entry, so equal pictures share one. A new picture is kept as the
 * box that differs from the current key picture, or whole, and then becomes the key itself. place
 * stacks these parts in a pending buffer, and end_sheet hands the stack to the writer once the
 * next part would not fit. finish must be called last to write the sheet still pending.
 */
#include "picture_sheets.h"

#include "picture_writer.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

namespace bench {

picture_hash hash_picture(const render::picture& picture)
{
    // The size is the seed, so that equal pixels in another shape hash differently: 2 x 8 and 4 x
    // 4 both hold 16 pixels. The casts through uint32_t keep a sign from spreading into the
    // width's half.
    const uint64_t size = (static_cast<uint64_t>(static_cast<uint32_t>(picture.width)) << 32) |
                          static_cast<uint32_t>(picture.height);
    const XXH128_hash_t hash =
        XXH3_128bits_withSeed(picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t), size);
    return {hash.low64, hash.high64};
}

gauge_sheets::gauge_sheets(picture_writer& writer, std::filesystem::path report_folder, std::string stem,
                           sheet_options options)
    : writer_(writer), folder_(std::move(report_folder)), stem_(std::move(stem)), options_(options)
{
}

int gauge_sheets::add(const render::picture& picture)
{
    const picture_hash hash = hash_picture(picture);
    if (auto known = known_.find(hash); known != known_.end()) {
        return known->second;
    }
    // The index is taken before the entry exists, so place must append exactly one entry for each
    // new picture.
    const int index = static_cast<int>(entries_.size());
    known_.emplace(hash, index);

    sheet_entry entry;
    render::picture part;
    if (options_.parts && key_index_ >= 0 && part_of_key(picture, entry, part)) {
        entry.key = key_index_;
        place(std::move(part), entry);
        return index;
    }
    entry = {0, 0, 0, 0, picture.width, picture.height, -1};
    if (options_.parts) {
        // Later pictures are compared with this key and not with the one just before them, so a
        // part needs only its key to be rebuilt.
        key_ = picture;
        key_index_ = index;
    }
    place(picture, entry);
    return index;
}

// The box of pixels that differ from the key, those outside the difference
// made transparent; false when the picture cannot be a part of the key.
bool gauge_sheets::part_of_key(const render::picture& picture, sheet_entry& entry, render::picture& part) const
{
    if (picture.width != key_.width || picture.height != key_.height) {
        return false;
    }
    const int width = picture.width;
    // The box starts inside out; bottom still at -1 after the loop means that no row differed.
    int left = width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* now = picture.pixels.data() + static_cast<size_t>(y) * width;
        const uint32_t* was = key_.pixels.data() + static_cast<size_t>(y) * width;
        int first = 0;
        while (first < width && now[first] == was[first]) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        int last = width - 1;
        // Needs no lower bound, since the pixel at first is known to differ and stops it.
        while (now[last] == was[last]) {
            --last;
        }
        for (int x = first; x <= last; ++x) {
            if (now[x] != was[x] && (now[x] >> 24) != 0xff) {
                return false;  // "over" could not replace the key's pixel with this one
            }
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (bottom < 0) {
        return false;  // the key itself (a hash that differs for equal pixels cannot happen)
    }
    const int part_width = right - left + 1;
    const int part_height = bottom - top + 1;
    // With whole_above at 0.5 and a 200 x 100 picture the limit is 10000 pixels: a box of 120 x
    // 90, 10800, is stored whole instead.
    if (static_cast<double>(part_width) * part_height > options_.whole_above * width * picture.height) {
        return false;
    }
    part.width = part_width;
    part.height = part_height;
    part.pixels.assign(static_cast<size_t>(part_width) * part_height, 0);
    for (int y = 0; y < part_height; ++y) {
        const size_t from = static_cast<size_t>(top + y) * width + left;
        uint32_t* out = part.pixels.data() + static_cast<size_t>(y) * part_width;
        for (int x = 0; x < part_width; ++x) {
            const uint32_t now = picture.pixels[from + x];
            // Changed pixels are opaque by the check above, so 0 can only mean that the key's
            // pixel shows through.
            out[x] = now != key_.pixels[from + x] ? now : 0;
        }
    }
    entry.x = left;
    entry.y = top;
    entry.width = part_width;
    entry.height = part_height;
    return true;
}

void gauge_sheets::place(render::picture part, sheet_entry entry)
{
    // With sheet_rows at 1000 and 900 rows pending, a part 150 high starts a new sheet. A part
    // taller than the limit is still accepted, on an empty sheet.
    const bool full = !options_.parts || (!pending_sizes_.empty() && pending_rows_ + part.height > options_.sheet_rows);
    if (full && !pending_sizes_.empty()) {
        end_sheet();
    }
    // The pending sheet's future index, right only after end_sheet above has had its chance to add
    // the previous one.
    entry.sheet = static_cast<int>(sheets_.size());
    entry.top = pending_rows_;
    pending_rows_ += part.height;
    pending_width_ = std::max(pending_width_, part.width);
    // The parts wait one after another in one buffer, not each in a block
    // of its own: over an hour, thousands of blocks of every size freed a
    // sheet at a time left a heap (Wine's) in holes it could not fill.
    if (pending_pixels_.capacity() == 0) {
        // Without capacity the buffer holds no pixels, so taking over the part's own block loses
        // nothing and saves a copy.
        pending_pixels_ = std::move(part.pixels);
    } else {
        pending_pixels_.insert(pending_pixels_.end(), part.pixels.begin(), part.pixels.end());
    }
    pending_sizes_.push_back({part.width, part.height});
    entries_.push_back(entry);
    if (!options_.parts) {
        end_sheet();
    }
}

void gauge_sheets::end_sheet()
{
    if (pending_sizes_.empty()) {
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "-%03zu.png", sheets_.size());
    const std::string name = stem_ + number;
    render::picture sheet;
    sheet.width = pending_width_;
    sheet.height = pending_rows_;
    if (pending_sizes_.size() == 1) {
        // A single part is exactly as wide as its sheet, so its pixels need no rearranging.
        sheet.pixels = std::move(pending_pixels_);
    } else {
        sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
        size_t row = 0;
        const uint32_t* from = pending_pixels_.data();
        for (const auto& [width, height] : pending_sizes_) {
            // Each part is read at its own width but written at the sheet's: a part 40 wide on a
            // sheet 100 wide leaves 60 transparent pixels at the right of each row.
            for (int y = 0; y < height; ++y, ++row, from += width) {
                std::copy_n(from, width, sheet.pixels.data() + row * sheet.width);
            }
        }
    }
    writer_.write(std::move(sheet), folder_ / "frames" / name);
    // Kept relative to the report folder, while the writer gets the full path.
    sheets_.push_back("frames/" + name);
    // clear keeps the capacity, so after a sheet of several parts the next one fills the same
    // block.
    pending_pixels_.clear();
    pending_sizes_.clear();
    pending_rows_ = 0;
    pending_width_ = 0;
}

void gauge_sheets::finish()
{
    // Does nothing when no part is pending, so a second call writes no further sheet.
    end_sheet();
}

}  // namespace bench
