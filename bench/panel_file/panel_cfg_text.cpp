/*
 * Holds a panel.cfg as lines with their own line ends and edits single gauge lines in place, so
 * that the bytes around an edit come back out as they went in. A lookup goes from the section name
 * to its header line, from there to the line of the key, and then to the fields inside that line,
 * kept as offsets into its content. Those positions are not cached between calls: lines_ is
 * scanned again, so an edit leaves no stale ones behind. save_panel_cfg stands apart from the
 * class and puts a finished text on disk, given the text that was opened.
 */
#include "panel_cfg_text.h"

#include "bench_error.h"
#include "input_limits.h"
#include "message_text.h"
#include "text_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>

namespace bench {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Compares ASCII letters without regard to case. The sizes are compared first because std::equal
// reads as many characters of b as a has; the lambda takes unsigned char because tolower is
// undefined for negative values.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// [begin, end) of `text` with blanks taken off both sides.
std::pair<size_t, size_t> trimmed(std::string_view text, size_t begin, size_t end)
{
    // On a range of blanks alone this loop runs up to end, so the result is an empty range there
    // and the second loop does nothing.
    while (begin < end && is_blank(text[begin])) {
        ++begin;
    }
    while (end > begin && is_blank(text[end - 1])) {
        --end;
    }
    return {begin, end};
}

// Where the line's own text starts (after a byte-order mark) and ends (before a comment).
std::pair<size_t, size_t> code_of(std::string_view content, bool first_line)
{
    size_t begin = first_line && content.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
    // A mark that is absent gives npos, the largest size_t, so min picks the mark that comes
    // first, or the content's size when the line has neither.
    size_t end = std::min(content.find("//", begin), content.find(';', begin));
    return {begin, std::min(end, content.size())};
}

// The name between the brackets, trimmed, or nullopt when the line is no header. "[Window00] //
// main" gives "Window00", as the comment is cut before the closing bracket is looked for; "[]" is
// too short to count.
std::optional<std::string_view> header_name(std::string_view content, bool first_line)
{
    auto [begin, end] = code_of(content, first_line);
    std::tie(begin, end) = trimmed(content, begin, end);
    if (end - begin < 3 || content[begin] != '[' || content[end - 1] != ']') {
        return std::nullopt;
    }
    auto [name_begin, name_end] = trimmed(content, begin + 1, end - 1);
    return content.substr(name_begin, name_end - name_begin);
}

// Offsets into the line's whole content, a byte-order mark included, so that edits can be made at
// them directly. The value's range starts right after the '=' and is not trimmed; fields_of trims
// each field.
struct key_value {
    size_t key_begin = 0, key_end = 0;
    size_t value_begin = 0, value_end = 0;  // up to a comment
};

std::optional<key_value> key_value_of(std::string_view content, bool first_line)
{
    auto [begin, end] = code_of(content, first_line);
    size_t equals = content.find('=', begin);
    // An '=' at or past end lies inside a comment, so "; x=1" is no key.
    if (equals == std::string_view::npos || equals >= end) {
        return std::nullopt;
    }
    key_value found;
    std::tie(found.key_begin, found.key_end) = trimmed(content, begin, equals);
    found.value_begin = equals + 1;
    found.value_end = end;
    return found;
}

// At least one digit must follow the five letters, so "gauge" alone does not count, nor does
// "gauge1a".
bool is_gauge_key(std::string_view key)
{
    return key.size() > 5 && same_name(key.substr(0, 5), "gauge") &&
           std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<int64_t> number_in(std::string_view text)
{
    // from_chars takes a leading '-' but no '+', so the plus is taken off first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end means trailing characters, so "12px" is no number; a value too
    // large for int64_t comes back as an error and is refused as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string in_quotes(std::string_view text)
{
    // Built a piece at a time: GCC 12 warns falsely about "'" + string at -O3.
    std::string quoted(1, '\'');
    quoted += message_excerpt(text);
    quoted += '\'';
    return quoted;
}

}  // namespace

// Splits the text without dropping a byte, so that text() can join the same bytes again. The last
// piece is stored even when it is empty: "a\n" becomes "a" with its line end and an empty line
// without one, and an empty text becomes one empty line, which is why lines_.front() is valid.
panel_cfg_text::panel_cfg_text(std::string text, std::string file_label) : file_(std::move(file_label))
{
    if (text.size() > limits::panel_file_bytes) {
        fail("expected a panel file of at most " + std::to_string(limits::panel_file_bytes) + " bytes");
    }
    size_t start = 0;
    while (true) {
        size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            lines_.push_back({text.substr(start), ""});
            break;
        }
        // The test against start keeps the look back inside this line, and inside the text when
        // the very first byte is a newline.
        size_t content_end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines_.push_back({text.substr(start, content_end - start), text.substr(content_end, newline + 1 - content_end)});
        start = newline + 1;
    }
}

std::string panel_cfg_text::text() const
{
    std::string result;
    for (const line& entry : lines_) {
        result += entry.content;
        result += entry.end;
    }
    return result;
}

void panel_cfg_text::fail(const std::string& what) const
{
    throw bench_error(file_ + ": " + what);
}

// Index of the first header with this name. When a name occurs twice, the lookups work on the
// first section only.
std::optional<size_t> panel_cfg_text::section_header(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::optional<std::string_view> name = header_name(lines_[i].content, i == 0);
        if (name && same_name(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

// A header of any name ends the section, whether or not the bench reads it; the last section runs
// to the end of the file.
size_t panel_cfg_text::section_end(size_t header) const
{
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        if (header_name(lines_[i].content, i == 0)) {
            return i;
        }
    }
    return lines_.size();
}

// Matches whatever key is asked for, "size_mm" as well as "gauge00", and returns the first such
// line. Restricting the key to gauge lines is left to gauge_line.
std::optional<size_t> panel_cfg_text::find_gauge(std::string_view section, std::string_view key) const
{
    std::optional<size_t> header = section_header(section);
    if (!header) {
        return std::nullopt;
    }
    const size_t end = section_end(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        std::optional<key_value> entry = key_value_of(lines_[i].content, i == 0);
        if (entry && same_name(std::string_view(lines_[i].content).substr(entry->key_begin, entry->key_end - entry->key_begin), key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> panel_cfg_text::gauge_keys(std::string_view section) const
{
    std::vector<std::string> keys;
    std::optional<size_t> header = section_header(section);
    if (!header) {
        return keys;
    }
    const size_t end = section_end(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        std::string_view content = lines_[i].content;
        std::optional<key_value> entry = key_value_of(content, i == 0);
        if (entry) {
            std::string_view key = content.substr(entry->key_begin, entry->key_end - entry->key_begin);
            if (is_gauge_key(key)) {
                keys.emplace_back(key);
            }
        }
    }
    return keys;
}

// The editing methods for existing lines come through here, so a key that is present but no gauge
// key, such as "size_mm", is refused for them too. The result is one more than the index into
// lines_, hence the "- 1" at the callers.
size_t panel_cfg_text::gauge_line(std::string_view section, std::string_view key) const
{
    std::optional<size_t> found = find_gauge(section, key);
    if (!found || !is_gauge_key(key)) {
        if (!section_header(section)) {
            fail("no section [" + message_excerpt(section) + "]");
        }
        std::string keys;
        for (const std::string& known : gauge_keys(section)) {
            keys += (keys.empty() ? "" : ", ") + known;
        }
        fail("no line " + message_excerpt(key) + "= in [" + message_excerpt(section) + "]" +
             (keys.empty() ? std::string(": it has no gauge lines") : " (it has " + message_excerpt(keys, 400) + ")"));
    }
    return *found + 1;
}

// Splits the value at its commas: the first field is module!gauge, those after it are numbers, not
// yet checked to be any. The entry must be an element of lines_ and not a copy, since its address
// tells whether it is the first line, where a byte-order mark may stand.
std::optional<panel_cfg_text::gauge_fields> panel_cfg_text::fields_of(const line& entry) const
{
    bool first = &entry == &lines_.front();
    std::optional<key_value> pair = key_value_of(entry.content, first);
    if (!pair) {
        return std::nullopt;
    }
    std::string_view content = entry.content;
    gauge_fields fields;
    size_t start = pair->value_begin;
    bool names = true;
    while (true) {
        size_t comma = content.find(',', start);
        // A comma past value_end belongs to the comment, so the field ends where the comment
        // starts.
        size_t end = comma == std::string_view::npos || comma > pair->value_end ? pair->value_end : comma;
        auto [begin, field_end] = trimmed(content, start, end);
        if (names) {
            fields.names = {begin, field_end - begin};
            names = false;
        } else {
            fields.numbers.push_back({begin, field_end - begin});
        }
        // A trailing comma leads to one more round with an empty field, so "a!b, 1, 2," has three
        // numbers, the last of them empty, and place refuses it.
        if (end == pair->value_end) {
            return fields;
        }
        start = end + 1;
    }
}

// Reads the numbers back from the line's text and checks their count and range before they are
// narrowed to int. It throws on a line it can't read in full, which lets set_place rely on at
// least x and y being there.
cfg_place panel_cfg_text::place(std::string_view section, std::string_view key) const
{
    const line& entry = lines_[gauge_line(section, key) - 1];
    std::optional<gauge_fields> fields = fields_of(entry);
    std::optional<int64_t> numbers[4];
    for (size_t i = 0; fields && i < std::min<size_t>(4, fields->numbers.size()); ++i) {
        numbers[i] = number_in(std::string_view(entry.content).substr(fields->numbers[i].offset, fields->numbers[i].length));
    }
    auto within = [](const std::optional<int64_t>& n) { return n && *n >= -limits::position && *n <= limits::position; };
    if (!fields || fields->numbers.size() < 2 || fields->numbers.size() > 4 || !within(numbers[0]) || !within(numbers[1]) ||
        (fields->numbers.size() > 2 && !within(numbers[2])) || (fields->numbers.size() > 3 && !within(numbers[3]))) {
        fail(std::to_string(gauge_line(section, key)) + ": expected gaugeNN=module!gauge, x, y[, w[, h]], got " +
             in_quotes(entry.content));
    }
    cfg_place result{.x = static_cast<int>(*numbers[0]), .y = static_cast<int>(*numbers[1])};
    if (numbers[2]) {
        result.width = static_cast<int>(*numbers[2]);
    }
    if (numbers[3]) {
        result.height = static_cast<int>(*numbers[3]);
    }
    return result;
}

// Collects the changes as offsets into the line and applies them at the end. With "gauge00=a!b,
// 10, 20" and a wanted place of 100, 20 and width 50, x is rewritten at offset 13, y is left alone
// and ", 50" goes in at offset 19, giving "gauge00=a!b, 100, 20, 50".
void panel_cfg_text::set_place(std::string_view section, std::string_view key, const cfg_place& wanted)
{
    cfg_place now = place(section, key);  // checks the line
    // Numbers are told apart by position alone: a height written without a width would be read
    // back as the width.
    if (wanted.height && !wanted.width) {
        fail("a height needs a width before it");
    }
    line& entry = lines_[gauge_line(section, key) - 1];
    // The dereference holds because place has already thrown for a line without fields.
    gauge_fields fields = *fields_of(entry);
    // The separator the line uses between its numbers (", " or ","), for numbers it did not have.
    const span& x = fields.numbers[0];
    const span& y = fields.numbers[1];
    std::string separator = entry.content.substr(x.offset + x.length, y.offset - x.offset - x.length);

    struct edit {
        size_t offset;
        size_t length;
        std::string text;
    };
    std::vector<edit> edits;
    auto rewrite = [&](size_t index, int old_value, int value) {
        if (old_value != value) {
            edits.push_back({fields.numbers[index].offset, fields.numbers[index].length, std::to_string(value)});
        }
    };
    rewrite(0, now.x, wanted.x);
    rewrite(1, now.y, wanted.y);
    std::string appended;
    if (wanted.width) {
        if (now.width) {
            rewrite(2, *now.width, *wanted.width);
        } else {
            appended += separator + std::to_string(*wanted.width);
        }
    }
    if (wanted.height) {
        if (now.height) {
            rewrite(3, *now.height, *wanted.height);
        } else {
            appended += separator + std::to_string(*wanted.height);
        }
    }
    // New numbers go right behind the last one, so blanks and a comment after it stay where they
    // were.
    if (!appended.empty()) {
        const span& last = fields.numbers.back();
        edits.push_back({last.offset + last.length, 0, appended});
    }
    // Working from the right end of the line to the left keeps the offsets still to be used valid,
    // although a replacement may be longer or shorter than what it replaces.
    std::sort(edits.begin(), edits.end(), [](const edit& a, const edit& b) { return a.offset > b.offset; });
    for (const edit& change : edits) {
        entry.content.replace(change.offset, change.length, change.text);
        // Set only when something is replaced, so asking for the place a gauge already has does
        // not mark the text as edited.
        edited_ = true;
    }
}

// The first line end found in the file stands for its style; a text of a single line has none and
// gets "\n".
std::string panel_cfg_text::line_end_for_new_lines() const
{
    for (const line& entry : lines_) {
        if (!entry.end.empty()) {
            return entry.end;
        }
    }
    return "\n";
}

// Copies the style of the section's existing gauge lines: the spelling of "gauge", the digits in
// its number, the text around '=' and the separator. Later lines overrule earlier ones, so the
// last gauge line decides. Everything is checked before lines_ is touched, so a refusal leaves the
// text as it was.
std::string panel_cfg_text::add_gauge(std::string_view section, std::string_view gauge, const cfg_place& wanted)
{
    size_t bang = gauge.find('!');
    bool plain = std::none_of(gauge.begin(), gauge.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // These characters would change how the line is read back: a comma ends the name, and a
        // line break would start another line.
        return byte < 0x20 || byte == 0x7F || c == ',' || c == ';' || c == '/' || c == '=' || c == '[';
    });
    if (!plain || bang == std::string_view::npos || bang == 0 || bang + 1 == gauge.size() || gauge.size() > 400) {
        fail("expected module!gauge (no commas, comment marks or control characters) for a new gauge line, got " +
             in_quotes(gauge));
    }
    if (wanted.height && !wanted.width) {
        fail("a height needs a width before it");
    }
    std::optional<size_t> header = section_header(section);
    if (!header) {
        fail("no section [" + message_excerpt(section) + "] to add a gauge to");
    }
    size_t end = section_end(*header);
    size_t after = *header;  // the new line goes after this one
    std::string prefix = "gauge";
    std::string equals = "=";
    std::string separator = ", ";
    size_t digits = 2;
    // Starting at -1 makes the first gauge of a section without any number 0, written "gauge00".
    int64_t highest = -1;
    for (size_t i = *header + 1; i < end; ++i) {
        std::string_view content = lines_[i].content;
        auto [code_begin, code_end] = trimmed(content, 0, code_of(content, i == 0).second);
        // Only lines with something besides blanks and comments move the insertion point, so blank
        // lines and remarks that close the section stay below the new gauge.
        if (code_begin < code_end) {
            after = i;
        }
        std::optional<key_value> entry = key_value_of(content, i == 0);
        if (!entry) {
            continue;
        }
        std::string_view key = content.substr(entry->key_begin, entry->key_end - entry->key_begin);
        if (!is_gauge_key(key)) {
            continue;
        }
        prefix = key.substr(0, 5);
        digits = std::max<size_t>(2, key.size() - 5);
        // Takes in blanks before the sign but not those after it: "gauge00 = a!b" yields " =".
        equals = content.substr(entry->key_end, entry->value_begin - entry->key_end);
        std::optional<gauge_fields> fields = fields_of(lines_[i]);
        if (fields && fields->numbers.size() >= 2) {
            const span& x = fields->numbers[0];
            const span& y = fields->numbers[1];
            separator = content.substr(x.offset + x.length, y.offset - x.offset - x.length);
        }
        std::string_view number = key.substr(5);
        // Longer digit strings are passed over, so number_in can't overflow here and its result
        // can be dereferenced.
        if (number.size() <= 9) {
            highest = std::max<int64_t>(highest, *number_in(number));
        }
    }
    std::string number = std::to_string(highest + 1);
    // Pads with zeros to the width in use: after "gauge007" comes "gauge008", and after "gauge09"
    // comes "gauge10".
    std::string key = prefix + std::string(number.size() < digits ? digits - number.size() : 0, '0') + number;
    std::string content = key + equals + std::string(gauge) + separator + std::to_string(wanted.x) + separator +
                          std::to_string(wanted.y);
    if (wanted.width) {
        content += separator + std::to_string(*wanted.width);
    }
    if (wanted.height) {
        content += separator + std::to_string(*wanted.height);
    }
    // The 2 leaves room for the longest line end, "\r\n". Without this check the result could be
    // too long to be opened again.
    if (text().size() + content.size() + 2 > limits::panel_file_bytes) {
        fail("adding the gauge would make the panel file longer than " + std::to_string(limits::panel_file_bytes) +
             " bytes");
    }
    line added{content, lines_[after].end};
    if (added.end.empty()) {
        // The line before ended the file without a line end: it gets one, the new line ends the file.
        lines_[after].end = line_end_for_new_lines();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, added);
    edited_ = true;
    return key;
}

// The line goes together with its line end. The other gauges keep their numbers, but the lines
// below move up by one, so a line number obtained earlier no longer fits them.
void panel_cfg_text::remove_gauge(std::string_view section, std::string_view key)
{
    size_t index = gauge_line(section, key) - 1;
    if (index == 0) {
        fail("a gauge line cannot be the first line");  // a section header always precedes it
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    edited_ = true;
}

}  // namespace bench

namespace bench {

void save_panel_cfg(const std::string& path, std::string_view opened, std::string_view text)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Looks at the path itself without following a link, so a symbolic link is refused here as not
    // being a regular file.
    fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) {
        throw bench_error(path + ": not saved: it is no longer a file" + (error ? " (" + error.message() + ")" : ""));
    }
    // Asked for explicitly because a rename over the file depends on the rights to its folder, and
    // so could succeed on a read-only file.
    if ((status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
        fs::perms::none) {
        throw bench_error(path + ": not saved: the file is read-only");
    }
    std::string now = read_text_file(path, "panel file", limits::panel_file_bytes);
    // Comes before the test for equal text, so a file changed by someone else is reported even
    // when it happens to hold the new text already.
    if (now != opened) {
        throw bench_error(path + ": not saved: the file changed on disk since it was opened; open it again to edit "
                                 "what it holds now");
    }
    if (now == text) {
        return;
    }
    // The backup is written first: if that throws, the panel file itself has not been touched.
    write_text_file(path + ".bak", now);
    write_text_file(path, text);
}

}  // namespace bench
