/*
 * Turns the text of a panel.cfg into a panel_layout: windows with their sizes and the gauges
 * placed in them. The text goes to a layout_reader, which takes it line by line, fills one open
 * window at a time and moves it into the layout when the next section header or the end of the
 * text closes it. The first line that breaks the form ends the reading with a bench_error giving
 * the file label and line number. Section names and keys are matched without regard to case.
 */
#include "panel_layout.h"

#include "bench_error.h"
#include "default_files.h"
#include "text_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace bench {
namespace {

// Returns a view into the caller's text, so that text must outlive the result. It also drops the
// '\r' that lines of a Windows file keep before their '\n'.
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
    // A marker that is not found gives npos, the largest size_t, so min picks the earlier marker,
    // or the whole line if there is neither. "size=4,3 ; a // b" is cut at 9, the semicolon.
    size_t slashes = line.find("//");
    size_t semicolon = line.find(';');
    return line.substr(0, std::min(slashes, semicolon));
}

// Gives at least one part: an empty text yields one empty part, and "a,,b" yields three with the
// middle one empty. Callers can therefore take front() without a check, and a missing value shows
// up as an empty part.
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

// The number must fill the whole text: "12px", "3.5", an empty text and a value too large for int
// all give nullopt.
std::optional<int> whole_number(std::string_view text)
{
    int value = 0;
    // std::from_chars does not accept a leading plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// True for "Window00" or "WINDOW3"; "Window Titles" fails on its blank and a bare "Window" on its
// length.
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

// Holds the state between lines. One reader serves one text, because read() moves the finished
// layout out of it.
class layout_reader {
public:
    explicit layout_reader(const std::string& file_label) : file_(file_label) {}

    panel_layout read(std::string_view text)
    {
        int line_number = 0;
        size_t start = 0;
        // With <= a text that ends in '\n' gives one last empty line, which read_line skips; an
        // empty text also passes through once and then fails the gauge check below.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++line_number;
            read_line(trim(without_comment(line)), line_number);
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // No header follows the last window, so it is closed here.
        finish_window();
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

    void read_line(std::string_view line, int line_number)
    {
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                fail(line_number, "expected a section header such as [Window00], got '" + std::string(line) + "'");
            }
            // The open window must be stored before window_ is filled again below. After a header
            // of another kind window_ stays empty, which makes read_line pass over that section's
            // keys.
            finish_window();
            std::string_view name = trim(line.substr(1, line.size() - 2));
            in_section_ = true;
            if (is_window_section(name)) {
                window_ = panel_window{.section = std::string(name)};
                window_line_ = line_number;
                // Size and gauge numbers count per window: each window needs its own size, and
                // gauge00 may appear in every one.
                has_size_ = false;
                keys_.clear();
            }
            return;
        }
        if (!in_section_) {
            fail(line_number, "expected a [section] header before '" + std::string(line) + "'");
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail(line_number, "expected key=value, got '" + std::string(line) + "'");
        }
        if (!window_) {
            return;  // other sections ([Window Titles], [Views], ...) do not concern the bench
        }
        std::string key = lower(trim(line.substr(0, equals)));
        std::string_view value = trim(line.substr(equals + 1));
        // "size" wins over "size_mm" in either order: a size_mm line is passed over once a size is
        // known, and a later size line overwrites what size_mm gave.
        if (key == "size" || (key == "size_mm" && !has_size_)) {
            read_size(value, line_number, key);
        } else if (is_gauge_key(key)) {
            // emplace leaves an existing entry alone, so on a repeated key `previous` still holds
            // the line of the first one, for the message.
            auto [previous, fresh] = keys_.emplace(key, line_number);
            if (!fresh) {
                fail(line_number, "expected each gauge number once in [" + window_->section + "], but " + key +
                                      " is already given at line " + std::to_string(previous->second));
            }
            window_->gauges.push_back(read_gauge(value, line_number));
        }
    }

    void read_size(std::string_view value, int line_number, const std::string& key)
    {
        std::vector<std::string_view> parts = split(value, ',');
        std::optional<int> width = parts.size() == 2 ? whole_number(parts[0]) : std::nullopt;
        std::optional<int> height = parts.size() == 2 ? whole_number(parts[1]) : std::nullopt;
        if (!width || !height || *width <= 0 || *height <= 0) {
            fail(line_number, "expected " + key + "=width,height in pixels (two positive whole numbers), got '" +
                                  std::string(value) + "'");
        }
        window_->width = *width;
        window_->height = *height;
        has_size_ = true;
    }

    // Splits at the commas, then the first field at its '!'. "A!B, 10, -4, 80" gives module A,
    // gauge B, x 10, y -4 and width 80, with the height left empty.
    panel_gauge read_gauge(std::string_view value, int line_number) const
    {
        const std::string form = "gaugeNN=module!gauge, x, y[, w[, h]]";
        std::vector<std::string_view> fields = split(value, ',');
        std::string_view names = fields.front();
        size_t bang = names.find('!');
        if (bang == std::string_view::npos || trim(names.substr(0, bang)).empty() ||
            trim(names.substr(bang + 1)).empty()) {
            fail(line_number, "expected module!gauge before the first comma (" + form + "), got '" +
                                  std::string(names) + "'");
        }
        if (fields.size() < 3) {
            fail(line_number, "expected x and y after the gauge name (" + form + ")");
        }
        if (fields.size() > 5) {
            fail(line_number, "expected at most x, y, w and h after the gauge name (" + form + "), got " +
                                  std::to_string(fields.size() - 1) + " numbers");
        }
        panel_gauge gauge{.module_name = std::string(trim(names.substr(0, bang))),
                          .gauge_name = std::string(trim(names.substr(bang + 1))),
                          .source = file_ + ":" + std::to_string(line_number)};
        static const char* const field_names[] = {"x", "y", "w (width)", "h (height)"};
        std::optional<int> numbers[4];
        // Field i goes to numbers[i - 1]. x and y may be zero or negative; w and h, from i = 3 on,
        // must be positive.
        for (size_t i = 1; i < fields.size(); ++i) {
            numbers[i - 1] = whole_number(fields[i]);
            if (!numbers[i - 1]) {
                fail(line_number, std::string("expected a whole number for ") + field_names[i - 1] + ", got '" +
                                      std::string(fields[i]) + "'");
            }
            if (i >= 3 && *numbers[i - 1] <= 0) {
                fail(line_number, std::string("expected a positive ") + field_names[i - 1] + ", got " +
                                      std::to_string(*numbers[i - 1]));
            }
        }
        // At least three fields were required above, so x and y are present. Width and height stay
        // optional.
        gauge.x = *numbers[0];
        gauge.y = *numbers[1];
        gauge.width = numbers[2];
        gauge.height = numbers[3];
        return gauge;
    }

    // Does nothing when no window is open, so it can be called at every header and at the end.
    void finish_window()
    {
        if (!window_) {
            return;
        }
        // Reported at the window's header line, as there is no size line to point to.
        if (!has_size_) {
            fail(window_line_, "expected a size=width,height line in [" + window_->section + "]");
        }
        layout_.windows.push_back(std::move(*window_));
        // A moved-from optional still holds a value; without the reset the window would be stored
        // a second time.
        window_.reset();
    }

    std::string file_;
    panel_layout layout_;
    bool in_section_ = false;
    std::optional<panel_window> window_;
    int window_line_ = 0;
    bool has_size_ = false;
    std::map<std::string, int> keys_;
};

}  // namespace

// The pointers lead into this layout's own vectors: they are valid only while the layout lives and
// its windows and gauges are not added to or removed.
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

// The label is not opened as a file; it only names the text in messages and in each gauge's
// source.
panel_layout parse_panel_layout(std::string_view text, const std::string& file_label)
{
    return layout_reader(file_label).read(text);
}

panel_layout read_panel_layout_file(const std::string& path)
{
    return parse_panel_layout(read_text_file(path, "panel layout"), path);
}

std::string_view default_panel_text()
{
    return default_panel_cfg;
}

panel_layout default_panel_layout()
{
    return parse_panel_layout(default_panel_cfg, "built-in panel.cfg");
}

// Built without the reader, so no size line is required: the window's size and the gauge's name
// and place keep their defaults.
panel_layout single_module_layout(const std::string& module_name, const std::string& module_path)
{
    panel_gauge gauge{.module_name = module_name, .module_path = module_path, .source = "command line"};
    return panel_layout{.windows = {panel_window{.section = "Window00", .gauges = {gauge}}}};
}

}  // namespace bench
