/*
 * Turns the text of a panel.cfg into a panel_layout: windows with sizes, backgrounds and gauges,
 * plus notes on what the bench has no use for. A layout_reader passes over the text once, line by
 * line; a section header closes the window being built in window_ and may open the next, and the
 * keys below it fill that window in. What can be judged only once a section is complete, such as
 * its size, is settled in finish_window, and titles are matched after the last line. Malformed
 * input ends the reading with a bench_error that names the file and, where one line is to blame,
 * its number.
 */
#include "panel_layout.h"

#include "bench_error.h"
#include "default_files.h"
#include "input_limits.h"
#include "message_text.h"
#include "text_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>

namespace bench {
namespace {

// isspace also covers '\r', so the remains of a Windows line end disappear here after the text has
// been split at '\n'.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// panel.cfg comments start with "//" or ";" and run to the end of the line.
std::string_view without_comment(std::string_view line)
{
    size_t slashes = line.find("//");
    size_t semicolon = line.find(';');
    // An absent mark gives npos, so without either of them min is npos and substr returns the
    // whole line.
    return line.substr(0, std::min(slashes, semicolon));
}

// Returns at least one part, since an empty text gives one empty part, and keeps empty parts
// between separators: "a,,b" gives three. Callers rely on both, for front() and for counting
// fields. The parts are trimmed views into text and live no longer than it does.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Accepts one leading '+', which from_chars does not, and insists that the whole text is used:
// "12" is a number, while "1.5", "12px" and an empty text are not. A value beyond int64_t is
// refused as well.
std::optional<int64_t> whole_number(std::string_view text)
{
    int64_t value = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Digits must follow the word, which keeps "[Window Titles]" from being taken for a window.
bool is_window_section(std::string_view name)
{
    std::string lowered = lower(name);
    return lowered.size() > 6 && lowered.starts_with("window") &&
           std::all_of(lowered.begin() + 6, lowered.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Panel files written on Windows hold their titles in its code page when
// they are not UTF-8: each byte is one character.
std::string as_utf8(std::string_view text)
{
    // Text that is valid UTF-8 already passes unchanged; encoding it again would garble its
    // accented letters.
    if (is_utf8(text)) {
        return std::string(text);
    }
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table; from 0xA0 up a byte is its own code point. 0xE9, for
        // example, stays 0xE9 and leaves the second branch below as the two bytes 0xC3 0xA9.
        char32_t code = byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
        if (code < 0x80) {
            result.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Three bytes are enough, as no entry of the table goes beyond 0xFFFF.
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

bool is_cockpit_section(std::string_view name)
{
    std::string lowered = lower(name);
    return lowered.size() > 8 && lowered.starts_with("vcockpit") &&
           std::all_of(lowered.begin() + 8, lowered.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Expects the key in lower case, as read_line passes it; the comparison itself does not ignore
// case.
bool is_gauge_key(std::string_view key)
{
    return key.size() > 5 && key.starts_with("gauge") &&
           std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string quoted(std::string_view text)
{
    std::string result = message_excerpt(text);
    result.insert(result.begin(), '\'');
    result.push_back('\'');
    return result;
}

// A module named in a panel is a file of the gauges folder: a name such as
// "../x" or "C:\x" would load and run code from anywhere on the disk.
bool is_plain_module_name(std::string_view name)
{
    // These two contain none of the characters refused below but name folders. An empty name would
    // pass; read_gauge turns it away before it gets here.
    if (name == "." || name == "..") {
        return false;
    }
    return name.find_first_of("/\\:<>\"|?*") == std::string_view::npos;
}

// Reads one text and is then used up, because read moves the finished layout out. The members
// below layout_ are the state of the section being read, along with the titles gathered so far.
class layout_reader {
public:
    layout_reader(const std::string& file_label, const panel_layout_options& options)
        : file_(file_label), options_(options)
    {
    }

    panel_layout read(std::string_view text)
    {
        // Editors on Windows may start the file with a byte order mark.
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        int line_number = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++line_number;
            // Checked before the comment is cut off, so a control character inside a comment is
            // refused too.
            check_characters(line, line_number);
            read_line(trim(without_comment(line)), line_number);
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // No header follows the last window to close it, so it is closed here; without this call
        // it would be missing from the layout.
        finish_window();
        layout_.file = file_;
        for (panel_window& window : layout_.windows) {
            // Titles wait until all lines are read because their section may stand before or after
            // the windows it names. Both sides are in lower case, so "WINDOW00=" finds [Window00].
            auto title = titles_.find(lower(window.section));
            if (title != titles_.end()) {
                window.title = message_excerpt(as_utf8(title->second));
            }
        }
        // Windows without gauges are fine as long as one window has some; a text with no window at
        // all ends here as well.
        if (std::none_of(layout_.windows.begin(), layout_.windows.end(),
                         [](const panel_window& window) { return !window.gauges.empty(); })) {
            throw bench_error(file_ + ": expected a [WindowNN] section with at least one gaugeNN= line");
        }
        return std::move(layout_);
    }

private:
    [[noreturn]] void fail(int line_number, const std::string& expected) const
    {
        throw bench_error(file_ + ":" + std::to_string(line_number) + ": " + expected);
    }

    // A NUL or an escape byte would cut or garble every message quoting the line.
    void check_characters(std::string_view line, int line_number) const
    {
        for (char c : line) {
            auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F) {
                fail(line_number, "expected text without control characters, got " + quoted(trim(line)));
            }
        }
    }

    // Takes a line already trimmed and without its comment, and decides by the current section
    // what it means: a header, a title, a key of the open window, or something to pass over.
    void read_line(std::string_view line, int line_number)
    {
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                fail(line_number, "expected a section header such as [Window00], got " + quoted(line));
            }
            // Must come before the flags are reset below, because closing the previous window
            // still reads its has_size_ and has_pixel_size_. It also leaves window_ empty, which
            // is how the lines of an unused section are recognised.
            finish_window();
            std::string_view name = trim(line.substr(1, line.size() - 2));
            in_section_ = true;
            in_titles_ = lower(name) == "window titles";
            if (is_window_section(name) || is_cockpit_section(name)) {
                // The previous window has been stored by now, so the count is complete and the
                // header after the last permitted window is the one that fails.
                if (layout_.windows.size() == max_windows) {
                    fail(line_number, "expected at most " + std::to_string(max_windows) + " windows in a panel");
                }
                window_ = panel_window{.section = std::string(name), .virtual_cockpit = is_cockpit_section(name),
                                       .line = line_number};
                window_line_ = line_number;
                has_size_ = false;
                has_pixel_size_ = false;
                // Gauge numbers must differ within one window only; gauge00 may occur again in the
                // next.
                keys_.clear();
            } else if (!in_titles_) {
                note(line_number, "[" + message_excerpt(name) + "] is not used by the bench");
            }
            return;
        }
        if (!in_section_) {
            fail(line_number, "expected a [section] header before " + quoted(line));
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // Outside the windows the bench has no stake in the syntax, so a line without '=' is
            // merely noted there. Inside a window it is an error, as a gauge or a size could be
            // lost with it.
            if (!window_) {
                note(line_number, "expected key=value, got " + quoted(line) + "; not used by the bench");
                return;
            }
            fail(line_number, "expected key=value, got " + quoted(line));
        }
        std::string key = lower(trim(line.substr(0, equals)));
        std::string_view value = trim(line.substr(equals + 1));
        if (in_titles_) {
            // A title given twice keeps its last value.
            titles_[key] = std::string(value);
            return;
        }
        if (!window_) {
            return;  // a section noted once at its header
        }
        // size= beats size_mm= in either order: a later size= overwrites what size_mm= set, and a
        // size_mm= that follows a size goes on to read_window_key, which accepts it without using
        // it.
        if (key == "size" || (key == "size_mm" && !has_size_)) {
            read_size(value, line_number, key);
        } else if (is_gauge_key(key)) {
            // emplace leaves an existing entry alone and returns it, so previous holds the line
            // where the key was first given. Keys are compared as lower-case text: "Gauge00"
            // repeats "gauge00", but "gauge0" is another key.
            auto [previous, fresh] = keys_.emplace(key, line_number);
            if (!fresh) {
                fail(line_number, "expected each gauge number once in [" + window_->section + "], but " + key +
                                      " is already given at line " + std::to_string(previous->second));
            }
            // Counts over the whole panel, not per window, so gauge_count_ is not reset at a
            // header.
            if (gauge_count_ == max_gauges) {
                fail(line_number, "expected at most " + std::to_string(max_gauges) + " gauges in a panel");
            }
            ++gauge_count_;
            window_->gauges.push_back(read_gauge(value, line_number));
            // Stored with the case used in the file, unlike the lowered key used for the
            // comparisons here.
            window_->gauges.back().key = std::string(trim(line.substr(0, equals)));
        } else if (!read_window_key(key, value, line_number)) {
            note(line_number, "[" + message_excerpt(window_->section) + "] " + message_excerpt(key) +
                                  "= is not used by the bench");
        }
    }

    // What panel builders write in a window besides its size and gauges.
    bool read_window_key(const std::string& key, std::string_view value, int line_number)
    {
        if (key == "size_mm") {
            return true;  // after a size=, which the bench's own panels give in pixels
        }
        if (key == "file" || (key.starts_with("file_") && key.size() > 5 &&
                              std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return std::isdigit(c); }))) {
            // The largest screen's bitmap: file_1024 over file.
            int resolution = key == "file" ? 0 : static_cast<int>(whole_number(key.substr(5, 6)).value_or(0));
            // With file=a.bmp, file_1024=b.bmp and file_640=c.bmp the background ends up as b.bmp:
            // 1024 replaces 0, and 640 is below 1024. Between equal numbers the later line wins.
            if (window_->background.empty() || resolution >= background_resolution_) {
                check_file_name(value, line_number, key);
                window_->background = std::string(value);
                background_resolution_ = resolution;
            }
            return true;
        }
        // In a plain window this key falls through to the end of the method and is noted as not
        // used, as texture= is.
        if (key == "pixel_size" && window_->virtual_cockpit) {
            read_pixel_size(value, line_number);
            return true;
        }
        if (key == "texture" && window_->virtual_cockpit) {
            window_->texture = message_excerpt(value);  // shown in pages and JSON: UTF-8 only
            return true;
        }
        if (key == "background_color") {
            std::vector<std::string_view> parts = split(value, ',');
            if (parts.size() == 3) {
                uint32_t colour = 0;
                for (std::string_view part : parts) {
                    std::optional<int64_t> level = whole_number(part);
                    if (!level || *level < 0 || *level > 255) {
                        return false;
                    }
                    // Shifts the earlier levels up by a byte each time, so the first ends up
                    // highest: "255,128,0" becomes 0xFF8000.
                    colour = (colour << 8) | static_cast<uint32_t>(*level);
                }
                window_->background_colour = colour;
                return true;
            }
            return false;
        }
        // These values are kept as text and not interpreted, cut to an excerpt like the other
        // strings taken over for display.
        std::string kept(message_excerpt(value));
        if (key == "ident") {
            window_->ident = kept;
        } else if (key == "position") {
            window_->position = kept;
        } else if (key == "visible") {
            window_->visible = kept;
        } else if (key == "window_size_ratio") {
            window_->window_size_ratio = kept;
        } else {
            return false;
        }
        return true;
    }

    void check_file_name(std::string_view name, int line_number, const std::string& key) const
    {
        // A folder inside the name, as in "textures/back.bmp", is allowed; a drive or a leading
        // slash is not, since the name is meant relative to the panel file.
        if (name.empty() || name.size() > max_name_bytes || name.find(':') != std::string_view::npos ||
            name.starts_with('/') || name.starts_with('\\')) {
            fail(line_number, "expected " + key + "= to name a bitmap beside the panel file, got " + quoted(name));
        }
        for (std::string_view part : split(name, name.find('\\') != std::string_view::npos ? '\\' : '/')) {
            if (part == "..") {
                fail(line_number, "expected " + key + "= to name a bitmap beside the panel file, got " + quoted(name));
            }
        }
    }

    // Needs exactly two numbers. The values stay in pixel_width_ and pixel_height_ until
    // finish_window, because the window's width and height may still hold its units from size_mm=.
    void read_pixel_size(std::string_view value, int line_number)
    {
        std::vector<std::string_view> parts = split(value, ',');
        std::optional<int64_t> width = parts.size() == 2 ? whole_number(parts[0]) : std::nullopt;
        std::optional<int64_t> height = parts.size() == 2 ? whole_number(parts[1]) : std::nullopt;
        if (!width || !height || *width <= 0 || *height <= 0) {
            fail(line_number, "expected pixel_size=width,height of the texture (two positive whole numbers), got " +
                                  quoted(value));
        }
        check_picture_size(*width, *height, line_number, "a texture");
        pixel_width_ = static_cast<int>(*width);
        pixel_height_ = static_cast<int>(*height);
        has_pixel_size_ = true;
    }

    void read_size(std::string_view value, int line_number, const std::string& key)
    {
        std::vector<std::string_view> parts = split(value, ',');
        // Only size_mm= may give a single number; size=400 leaves width empty and is refused
        // below.
        bool one_number = key == "size_mm" && parts.size() == 1;
        std::optional<int64_t> width = parts.size() == 2 || one_number ? whole_number(parts[0]) : std::nullopt;
        // For a single number the height borrows the width, so that the checks below have
        // something to work on; it is not what gets stored.
        std::optional<int64_t> height = parts.size() == 2 ? whole_number(parts[1]) : width;
        if (!width || !height || *width <= 0 || *height <= 0) {
            fail(line_number, key == "size_mm"
                                  ? "expected size_mm=width[,height] in the window's units (one or two positive whole "
                                    "numbers), got " + quoted(value)
                                  : "expected " + key + "=width,height in pixels (two positive whole numbers), got " +
                                        quoted(value));
        }
        check_picture_size(*width, *height, line_number, "a window");
        window_->width = static_cast<int>(*width);
        // 0 marks a height that was not given. "size_mm=400" is stored as 400 x 0, and
        // finish_window decides what the height becomes.
        window_->height = one_number ? 0 : static_cast<int>(*height);
        has_size_ = true;
    }

    // Bounds the list for files full of unknown lines: after 200 notes one closing entry is added,
    // which brings the size to 201, and from then on neither branch applies.
    void note(int line_number, const std::string& what)
    {
        if (layout_.notes.size() < max_notes) {
            layout_.notes.push_back(file_ + ":" + std::to_string(line_number) + ": " + what);
        } else if (layout_.notes.size() == max_notes) {
            layout_.notes.push_back(file_ + ": more lines not used by the bench, not listed");
        }
    }

    void check_picture_size(int64_t width, int64_t height, int line_number, const std::string& what) const
    {
        // The sides are checked before the product, so that only two sides within the limit are
        // multiplied. Callers narrow the numbers to int after this check has passed.
        if (width > limits::picture_side || height > limits::picture_side) {
            fail(line_number, "expected " + what + " of at most " + std::to_string(limits::picture_side) +
                                  " pixels a side, got " + std::to_string(width) + " x " + std::to_string(height));
        }
        if (width * height > limits::picture_pixels) {
            fail(line_number, "expected " + what + " of at most " + std::to_string(limits::picture_pixels) +
                                  " pixels in all, got " + std::to_string(width) + " x " + std::to_string(height) +
                                  " = " + std::to_string(width * height));
        }
    }

    void check_module_name(std::string_view name, int line_number) const
    {
        // The length limit holds even when module paths are allowed; the option lifts only the ban
        // on folders and drives.
        if (name.size() > max_name_bytes) {
            fail(line_number, "expected a module name of at most " + std::to_string(max_name_bytes) + " bytes, got " +
                                  quoted(name));
        }
        if (!options_.allow_module_paths && !is_plain_module_name(name)) {
            fail(line_number, "expected a module name (a file of the gauges folder, without folders or drive), got " +
                                  quoted(name) + "; --allow-module-paths lets a panel name module files by path");
        }
    }

    // Checks a gauge's value from left to right and builds the gauge; its key is filled in by
    // read_line. "a!b, 10, 20, 64" has four fields: the names, x, y and a width, with the height
    // left empty.
    panel_gauge read_gauge(std::string_view value, int line_number) const
    {
        const std::string form = "gaugeNN=module!gauge, x, y[, w[, h]]";
        std::vector<std::string_view> fields = split(value, ',');
        std::string_view names = fields.front();
        // The first '!' divides the names, so in "a!b!c" the module is "a" and the gauge is "b!c".
        size_t bang = names.find('!');
        if (bang == std::string_view::npos || trim(names.substr(0, bang)).empty() ||
            trim(names.substr(bang + 1)).empty()) {
            fail(line_number, "expected module!gauge before the first comma (" + form + "), got " + quoted(names));
        }
        if (fields.size() < 3) {
            fail(line_number, "expected x and y after the gauge name (" + form + ")");
        }
        if (fields.size() > 5) {
            fail(line_number, "expected at most x, y, w and h after the gauge name (" + form + "), got " +
                                  std::to_string(fields.size() - 1) + " numbers");
        }
        check_module_name(trim(names.substr(0, bang)), line_number);
        if (trim(names.substr(bang + 1)).size() > max_name_bytes) {
            fail(line_number, "expected a gauge name of at most " + std::to_string(max_name_bytes) + " bytes, got " +
                                  quoted(trim(names.substr(bang + 1))));
        }
        // The source, file and line, travels with the gauge, so that later messages can point back
        // to the panel file.
        panel_gauge gauge{.module_name = std::string(trim(names.substr(0, bang))),
                          .gauge_name = std::string(trim(names.substr(bang + 1))),
                          .source = file_ + ":" + std::to_string(line_number)};
        static const char* const field_names[] = {"x", "y", "w (width)", "h (height)"};
        std::optional<int64_t> numbers[4];
        // Field 0 holds the names, so field i goes to numbers[i - 1]: fields 1 and 2 are x and y,
        // which may be negative within the position limit, and fields 3 and 4 are w and h, which
        // must be above zero.
        for (size_t i = 1; i < fields.size(); ++i) {
            numbers[i - 1] = whole_number(fields[i]);
            if (!numbers[i - 1]) {
                fail(line_number, std::string("expected a whole number for ") + field_names[i - 1] + ", got " +
                                      quoted(fields[i]));
            }
            if (i >= 3 && *numbers[i - 1] <= 0) {
                fail(line_number, std::string("expected a positive ") + field_names[i - 1] + ", got " +
                                      std::to_string(*numbers[i - 1]));
            }
            if (i < 3 && (*numbers[i - 1] < -limits::position || *numbers[i - 1] > limits::position)) {
                fail(line_number, std::string("expected ") + field_names[i - 1] + " from -" +
                                      std::to_string(limits::position) + " to " + std::to_string(limits::position) +
                                      " pixels, got " + std::to_string(*numbers[i - 1]));
            }
        }
        if (numbers[2]) {
            // Without h the height follows the gauge's proportions; it is checked when those are known.
            check_picture_size(*numbers[2], numbers[3].value_or(1), line_number, "a gauge placed");
        }
        auto narrow = [](const std::optional<int64_t>& number) -> std::optional<int> {
            return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
        };
        // x and y can be dereferenced because at least three fields were demanded above and the
        // loop has refused any that is not a number.
        gauge.x = static_cast<int>(*numbers[0]);
        gauge.y = static_cast<int>(*numbers[1]);
        gauge.width = narrow(numbers[2]);
        gauge.height = narrow(numbers[3]);
        return gauge;
    }

    // Closes the open window: settles its sizes, now that all its keys are known, and moves it
    // into the layout. It does nothing when no window is open, so it can be called at every header
    // and once more at the end.
    void finish_window()
    {
        if (!window_) {
            return;
        }
        if (window_->virtual_cockpit) {
            if (!has_pixel_size_) {
                fail(window_line_, "expected a pixel_size=width,height line (the texture's) in [" + window_->section + "]");
            }
            // Its gauges are placed in size_mm units (the texture's pixels without one) and drawn on the texture.
            window_->units_width = has_size_ ? window_->width : pixel_width_;
            // With pixel_size=1024,512 the drawing is 1024 x 512. The units are then 400 x 200 for
            // size_mm=400,200, they are 400 x 400 for size_mm=400, and 1024 x 512 when no size is
            // given.
            window_->units_height = has_size_ ? (window_->height != 0 ? window_->height : window_->width) : pixel_height_;
            // Comes after the units are taken, since it overwrites the width and height they are
            // read from.
            window_->width = pixel_width_;
            window_->height = pixel_height_;
        } else if (!has_size_ && window_->background.empty()) {
            fail(window_line_, "expected a size=width,height line in [" + window_->section + "]");
        }
        // Applies to a single size_mm= number. When there is a background the height stays 0, to
        // be settled from the bitmap.
        if (!window_->virtual_cockpit && window_->height == 0 && window_->background.empty()) {
            note(window_line_, "[" + message_excerpt(window_->section) + "] size_mm= gives one number and no background "
                               "gives the height: the window is drawn square");
            window_->height = window_->width;
        }
        // The next window ranks its own file_ keys from the start.
        background_resolution_ = 0;
        layout_.windows.push_back(std::move(*window_));
        // Moving from the window does not empty the optional; without the reset the next call
        // would add a hollow window to the layout.
        window_.reset();
    }

    static constexpr int max_gauges = 256;
    static constexpr size_t max_name_bytes = 200;  // a file name holds 255
    static constexpr size_t max_windows = 64;
    static constexpr size_t max_notes = 200;

    std::string file_;
    panel_layout_options options_;
    int gauge_count_ = 0;
    panel_layout layout_;
    bool in_section_ = false;
    // Holds a value only while the lines of a window or cockpit section are being read.
    std::optional<panel_window> window_;
    // Line of the open window's header, for faults such as a missing size that show up only when
    // the section is over and have no line of their own.
    int window_line_ = 0;
    // Tells whether this window gave a size of its own; like the flag below it is reset at the
    // header, while the pixel numbers are not and count only when their flag is set.
    bool has_size_ = false;
    bool has_pixel_size_ = false;
    int pixel_width_ = 0, pixel_height_ = 0;
    int background_resolution_ = 0;
    bool in_titles_ = false;
    std::map<std::string, std::string> titles_;  // "window00" -> "Main panel"
    // Gauge key in lower case and the line that first gave it, for the current window only.
    std::map<std::string, int> keys_;
};

}  // namespace

// Gauges in the order of the file, window by window. The pointers lead into this layout's own
// vectors, so they hold only while the layout lives and its windows and gauges are neither added
// to nor removed.
std::vector<const panel_gauge*> panel_layout::all_gauges() const
{
    std::vector<const panel_gauge*> gauges;
    for (const panel_window& window : windows) {
        for (const panel_gauge& gauge : window.gauges) {
            gauges.push_back(&gauge);
        }
    }
    return gauges;
}

// Works on text alone and leaves the layout's folder unset; read_panel_layout_file fills it in.
// The label only serves messages and the gauges' source.
panel_layout parse_panel_layout(std::string_view text, const std::string& file_label,
                                const panel_layout_options& options)
{
    return layout_reader(file_label, options).read(text);
}

panel_layout read_panel_layout_file(const std::string& path, const panel_layout_options& options)
{
    panel_layout layout =
        parse_panel_layout(read_text_file(path, "panel layout", limits::panel_file_bytes), path, options);
    // Made absolute before the parent is taken: a bare "panel.cfg" has an empty parent path, and a
    // relative folder would change its meaning with the working directory.
    layout.folder = std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
    return layout;
}

std::string_view default_panel_text()
{
    return default_panel_cfg;
}

// Goes through the same parser and checks as a file on disk, with the default options.
panel_layout default_panel_layout()
{
    return parse_panel_layout(default_panel_cfg, "built-in panel.cfg");
}

// Builds the layout directly, without the reader, so none of the checks on names, sizes and
// positions apply. The gauge's name, its place and the window's size keep their default values.
panel_layout single_module_layout(const std::string& module_name, const std::string& module_path)
{
    panel_gauge gauge{.module_name = module_name, .module_path = module_path, .source = "command line"};
    return panel_layout{.windows = {panel_window{.section = "Window00", .gauges = {gauge}}}};
}

}  // namespace bench
