/*
 * Reads the text of a panel.cfg into a panel_layout: windows with a pixel size, each with its
 * placed gauges. layout_reader goes line by line and keeps the window being filled in window_
 * until the next section header or the end of the text, when finish_window checks that it has a
 * size and moves it into the layout. Lines of other sections must look like key=value but are
 * otherwise dropped. The first broken rule throws a bench_error, so a partly read layout is not
 * returned. single_module_layout builds a one-gauge panel directly, without the reader.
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
#include <map>

namespace bench {
namespace {

// The result is a view into the caller's text, not a copy. The casts matter because std::isspace
// is undefined for negative values, which bytes from 0x80 up become where char is signed. This
// also removes the carriage return that Windows line ends leave behind.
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
    // find returns npos, the largest size_t, for a mark that is absent. The minimum is therefore
    // the earlier mark, or npos when there is neither, and substr then keeps the whole line.
    size_t slashes = line.find("//");
    size_t semicolon = line.find(';');
    return line.substr(0, std::min(slashes, semicolon));
}

// Gives at least one part: an empty text yields one empty part, and "a,,b" yields three with an
// empty one in the middle. read_gauge relies on this when it takes the first field without a
// check.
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

// from_chars does not accept a plus sign, so one is removed first. The whole text must be used up:
// "+5" gives 5, while "12px", "1.5", an empty text and a number beyond int64_t give nullopt.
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

// "Window00" passes in any letter case. "Window" alone has no number, and "Window Titles" has more
// than digits after the sixth character, so both count as other sections.
bool is_window_section(std::string_view name)
{
    std::string lowered = lower(name);
    return lowered.size() > 6 && lowered.starts_with("window") &&
           std::all_of(lowered.begin() + 6, lowered.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Expects a key already in lower case, as read_line passes it.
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
    // Neither name contains a character from the list below, so they need a test of their own.
    if (name == "." || name == "..") {
        return false;
    }
    return name.find_first_of("/\\:<>\"|?*") == std::string_view::npos;
}

// Good for one text only: read() moves layout_ out at the end, and the section state and gauge
// count are not reset.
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
        // The loop ends at the line that has no newline after it. The <= lets through the empty
        // line after a final newline, which read_line ignores.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++line_number;
            // Works on the raw line, before the comment is cut off, so control characters inside a
            // comment are refused too.
            check_characters(line, line_number);
            read_line(trim(without_comment(line)), line_number);
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // No header follows the last section, so its window has to be completed here or it would
        // be missing from the layout.
        finish_window();
        // A window without gauges is accepted as long as some other window has one.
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
            // The comparison uses the unsigned value, so that UTF-8 bytes from 0x80 up do not look
            // smaller than 0x20. The carriage return has to pass because the text is split at
            // newlines only.
            if ((byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F) {
                fail(line_number, "expected text without control characters, got " + quoted(trim(line)));
            }
        }
    }

    // Takes a line already trimmed and free of comments. What it does with a key depends on the
    // headers seen so far: before the first one a key is an error, inside a window it is used, and
    // in another section it is dropped.
    void read_line(std::string_view line, int line_number)
    {
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                fail(line_number, "expected a section header such as [Window00], got " + quoted(line));
            }
            // A header of any kind ends the window before it. This leaves window_ empty, and it
            // stays so unless the new section is a window, which is how lines of other sections
            // are recognised further down.
            finish_window();
            std::string_view name = trim(line.substr(1, line.size() - 2));
            in_section_ = true;
            if (is_window_section(name)) {
                // The previous window has just been stored, so the size counts all the windows
                // before this one: with 64 stored, the 65th header is refused.
                if (layout_.windows.size() == max_windows) {
                    fail(line_number, "expected at most " + std::to_string(max_windows) + " windows in a panel");
                }
                window_ = panel_window{.section = std::string(name)};
                window_line_ = line_number;
                has_size_ = false;
                // Gauge numbers and the size belong to one window, so gauge00 may appear again in
                // the next. gauge_count_ is left alone because max_gauges holds for the whole
                // panel.
                keys_.clear();
            }
            return;
        }
        if (!in_section_) {
            fail(line_number, "expected a [section] header before " + quoted(line));
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail(line_number, "expected key=value, got " + quoted(line));
        }
        if (!window_) {
            return;  // other sections ([Window Titles], [Views], ...) do not concern the bench
        }
        std::string key = lower(trim(line.substr(0, equals)));
        std::string_view value = trim(line.substr(equals + 1));
        // size wins over size_mm in either order: size is read whenever it appears, size_mm only
        // while no size is known. With size_mm=300,200 and size=600,400 the window is 600 x 400
        // whichever comes first. Numbers from size_mm are taken as pixels unchanged.
        if (key == "size" || (key == "size_mm" && !has_size_)) {
            read_size(value, line_number, key);
        } else if (is_gauge_key(key)) {
            // emplace does not overwrite, so on a repeat `previous` still refers to the first
            // entry and the message can name its line.
            auto [previous, fresh] = keys_.emplace(key, line_number);
            if (!fresh) {
                fail(line_number, "expected each gauge number once in [" + window_->section + "], but " + key +
                                      " is already given at line " + std::to_string(previous->second));
            }
            if (gauge_count_ == max_gauges) {
                fail(line_number, "expected at most " + std::to_string(max_gauges) + " gauges in a panel");
            }
            ++gauge_count_;
            window_->gauges.push_back(read_gauge(value, line_number));
        }
    }

    void read_size(std::string_view value, int line_number, const std::string& key)
    {
        std::vector<std::string_view> parts = split(value, ',');
        // With other than two parts both numbers stay empty, so the one test below covers a wrong
        // count, text that is no number, and values of 0 or less.
        std::optional<int64_t> width = parts.size() == 2 ? whole_number(parts[0]) : std::nullopt;
        std::optional<int64_t> height = parts.size() == 2 ? whole_number(parts[1]) : std::nullopt;
        if (!width || !height || *width <= 0 || *height <= 0) {
            fail(line_number, "expected " + key + "=width,height in pixels (two positive whole numbers), got " +
                                  quoted(value));
        }
        check_picture_size(*width, *height, line_number, "a window");
        window_->width = static_cast<int>(*width);
        window_->height = static_cast<int>(*height);
        has_size_ = true;
    }

    void check_picture_size(int64_t width, int64_t height, int line_number, const std::string& what) const
    {
        // The sides are limited before they are multiplied. Until this point they can be any
        // positive int64_t, and the product of two such values could overflow.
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
        if (name.size() > max_name_bytes) {
            fail(line_number, "expected a module name of at most " + std::to_string(max_name_bytes) + " bytes, got " +
                                  quoted(name));
        }
        // The option lifts only this rule; the length limit above holds for paths as well.
        if (!options_.allow_module_paths && !is_plain_module_name(name)) {
            fail(line_number, "expected a module name (a file of the gauges folder, without folders or drive), got " +
                                  quoted(name) + "; --allow-module-paths lets a panel name module files by path");
        }
    }

    // "gear!main, 10, 20, 100" gives module "gear", gauge "main", x 10, y 20 and width 100, with
    // the height left unset. The name part ends at the first '!'.
    panel_gauge read_gauge(std::string_view value, int line_number) const
    {
        const std::string form = "gaugeNN=module!gauge, x, y[, w[, h]]";
        std::vector<std::string_view> fields = split(value, ',');
        std::string_view names = fields.front();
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
        panel_gauge gauge{.module_name = std::string(trim(names.substr(0, bang))),
                          .gauge_name = std::string(trim(names.substr(bang + 1))),
                          .source = file_ + ":" + std::to_string(line_number)};
        static const char* const field_names[] = {"x", "y", "w (width)", "h (height)"};
        std::optional<int64_t> numbers[4];
        // Field 0 is the name, so field i fills numbers[i - 1]: 1 is x, 2 is y, 3 is w and 4 is h.
        // The limit of five fields above keeps the index inside both arrays.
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
            // A position may be negative, since a gauge can hang over the window's edge. Whether
            // any part of it shows is left to check_placements.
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
        // Carries an absent w or h over as absent, so that it stays distinct from a given number.
        auto narrow = [](const std::optional<int64_t>& number) -> std::optional<int> {
            return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
        };
        // x and y can be read without a test: fewer than three fields was refused above, and the
        // loop fails on a field that is no number.
        gauge.x = static_cast<int>(*numbers[0]);
        gauge.y = static_cast<int>(*numbers[1]);
        gauge.width = narrow(numbers[2]);
        gauge.height = narrow(numbers[3]);
        return gauge;
    }

    // Does nothing when no window is open, so it can be called at each header. A missing size has
    // no line of its own, so the error points at the window's header.
    void finish_window()
    {
        if (!window_) {
            return;
        }
        if (!has_size_) {
            fail(window_line_, "expected a size=width,height line in [" + window_->section + "]");
        }
        layout_.windows.push_back(std::move(*window_));
        // Moving the contents out leaves the optional engaged; without the reset, window_ would
        // still look like an open window.
        window_.reset();
    }

    static constexpr int max_gauges = 256;
    static constexpr size_t max_name_bytes = 200;  // a file name holds 255
    static constexpr size_t max_windows = 64;

    std::string file_;
    panel_layout_options options_;
    int gauge_count_ = 0;
    panel_layout layout_;
    // Becomes true at the first header and stays true. It tells "before any section" apart from
    // "inside a section that is no window", as window_ is empty in both.
    bool in_section_ = false;
    std::optional<panel_window> window_;
    int window_line_ = 0;
    bool has_size_ = false;
    // Gauge keys of the current window, each with the line that gave it.
    std::map<std::string, int> keys_;
};

}  // namespace

// The pointers lead into this layout's own vectors, so they hold only while the layout lives and
// its windows and gauges are not changed. The order is that of the windows, then of the gauges
// within each.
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

panel_layout parse_panel_layout(std::string_view text, const std::string& file_label,
                                const panel_layout_options& options)
{
    return layout_reader(file_label, options).read(text);
}

panel_layout read_panel_layout_file(const std::string& path, const panel_layout_options& options)
{
    return parse_panel_layout(read_text_file(path, "panel layout", limits::panel_file_bytes), path, options);
}

std::string_view default_panel_text()
{
    return default_panel_cfg;
}

panel_layout default_panel_layout()
{
    return parse_panel_layout(default_panel_cfg, "built-in panel.cfg");
}

// The reader's rules are not applied on this way: the module path is taken as given, and the gauge
// name and the sizes of gauge and window keep their defaults.
panel_layout single_module_layout(const std::string& module_name, const std::string& module_path)
{
    panel_gauge gauge{.module_name = module_name, .module_path = module_path, .source = "command line"};
    return panel_layout{.windows = {panel_window{.section = "Window00", .gauges = {gauge}}}};
}

}  // namespace bench
