#pragma once

// A panel.cfg kept as the panel builder wrote it, for writing back. The file
// is held as its lines, each with its own line end; a gauge line knows where
// its numbers lie, so that moving a gauge rewrites those digits and nothing
// else. Comments, spacing, key case, line ends, the byte-order mark, the
// encoding (bytes are never decoded) and every section the bench does not
// read stay byte for byte. Text kept unedited is the file it came from.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct cfg_place {
    int x = 0;
    int y = 0;
    std::optional<int> width;
    std::optional<int> height;
};

class panel_cfg_text {
public:
    // Throws bench_error for a text past the panel file limit.
    explicit panel_cfg_text(std::string text, std::string file_label = "panel.cfg");

    // The text as it stands after the edits so far.
    std::string text() const;
    bool edited() const { return edited_; }

    // The gauge lines of a section ("Window00", "VCockpit01"; any case), keys as written.
    std::vector<std::string> gauge_keys(std::string_view section) const;
    // The 1-based line a gauge line is on now; throws bench_error naming the
    // section's gauge keys when there is no such line.
    size_t gauge_line(std::string_view section, std::string_view key) const;
    cfg_place place(std::string_view section, std::string_view key) const;

    // Writes the numbers that differ from the line's; a w or h the line did not
    // have is added after its last number. A line without w loses nothing when
    // `place` has none either.
    void set_place(std::string_view section, std::string_view key, const cfg_place& place);
    // Adds "gaugeNN=<gauge>, x, y[, w[, h]]" after the section's last gauge line
    // (or its last line), numbered one past its highest gaugeNN; returns the key.
    std::string add_gauge(std::string_view section, std::string_view gauge, const cfg_place& place);
    void remove_gauge(std::string_view section, std::string_view key);

private:
    struct line {
        std::string content;  // without its line end
        std::string end;      // "\r\n", "\n", "\r" or "" (the last line)
    };
    struct span {
        size_t offset = 0;
        size_t length = 0;
    };
    struct gauge_fields {
        span names;
        std::vector<span> numbers;  // x, y, then w and h when given
    };

    std::optional<size_t> section_header(std::string_view section) const;
    size_t section_end(size_t header) const;  // one past the section's last line
    std::optional<size_t> find_gauge(std::string_view section, std::string_view key) const;
    std::optional<gauge_fields> fields_of(const line& entry) const;
    std::string line_end_for_new_lines() const;
    [[noreturn]] void fail(const std::string& what) const;

    std::string file_;
    std::vector<line> lines_;
    bool edited_ = false;
};

}  // namespace bench

namespace bench {

// Writes `text` over the panel file at `path`, which held `opened` when it was
// read: refused (bench_error, with the reason) when the file holds anything
// else now, or is read-only. The new text is written beside it and renamed
// over it; what it held is kept as "<path>.bak". Nothing is written when
// `text` is what the file holds.
void save_panel_cfg(const std::string& path, std::string_view opened, std::string_view text);

}  // namespace bench
