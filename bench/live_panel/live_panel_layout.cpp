// The live panel's layout editor: gauges moved, resized, added and removed
// while they run, each change written into the panel file's text at once
// (panel_cfg_text) and saved only when asked.
#include "live_panel.h"

#include "bench_error.h"
#include "input_limits.h"
#include "message_text.h"
#include "text_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace bench {

using json = nlohmann::json;

namespace {

// Compares without regard to case, so "Window00" matches "window00". The sizes are compared first
// because std::equal reads as many characters from b as a has. The lambda takes unsigned char
// because std::tolower is undefined for negative values other than EOF.
bool same_folded(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The scale is window pixels per unit of the panel file. At 1.5, 300 pixels become 200 units and
// 301 become 201, rounded to the nearest; halves go away from zero, so -3 at a scale of 2 gives
// -2. The scale must not be zero.
int to_units(int pixels, double scale)
{
    return scale == 1.0 ? pixels : static_cast<int>(std::llround(pixels / scale));
}

// Checks pixels before they are turned into units. Negative positions are allowed within the
// limit, and a side that was not given is skipped.
void check_place(int x, int y, std::optional<int> width, std::optional<int> height)
{
    for (int position : {x, y}) {
        if (position < -limits::position || position > limits::position) {
            throw bench_error("expected x and y from -" + std::to_string(limits::position) + " to " +
                              std::to_string(limits::position) + ", got " + std::to_string(position));
        }
    }
    for (std::optional<int> side : {width, height}) {
        if (side && (*side < 1 || *side > limits::picture_side)) {
            throw bench_error("expected a width and height from 1 to " + std::to_string(limits::picture_side) +
                              ", got " + std::to_string(*side));
        }
    }
    // The product is taken in 64 bits, so that two large sides cannot overflow an int before the
    // comparison.
    if (width && height && int64_t{*width} * *height > limits::picture_pixels) {
        throw bench_error("expected a gauge of at most " + std::to_string(limits::picture_pixels) + " pixels");
    }
}

// A module of the gauges folder by name, as the line will name it.
bool is_plain_name(std::string_view name)
{
    // Refuses separators and drive colons, so the name cannot point outside the gauges folder, and
    // also characters such as the comma, "!" and "=" that would break up the panel line it is
    // written into. "alt.v2" passes; "..", "sub/alt" and "a,b" do not. Bytes above 0x7F are let
    // through.
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               // Where plain char is signed, a byte above 0x7F would be negative and be taken for
               // a control character.
               auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F || std::string_view("/\\:<>\"|?*,;=![").find(c) != std::string_view::npos;
           });
}

// The key a new line of a panel without a file gets: one past the window's highest.
std::string next_key(const panel_window& window)
{
    // Starts at -1 so that an empty window gets gauge00. Gaps are not filled: gauge00 and gauge07
    // give gauge08, and gauge99 gives gauge100.
    long highest = -1;
    for (const panel_gauge& other : window.gauges) {
        // The first five characters are the word "gauge". The length bounds leave one to nine
        // digits, which fit a 32-bit long.
        if (other.key.size() > 5 && other.key.size() < 15) {
            highest = std::max(highest, std::strtol(other.key.c_str() + 5, nullptr, 10));
        }
    }
    std::string number = std::to_string(highest + 1);
    return "gauge" + std::string(number.size() < 2 ? 1 : 0, '0') + number;
}

}  // namespace

// An empty path stands for the built-in panel. The running session is not touched; this only gives
// the editor a text to write its changes into.
void live_panel::open_layout_file(const std::filesystem::path& path)
{
    std::string opened = path.empty() ? std::string(default_panel_text())
                                      : read_text_file(path, "panel file", limits::panel_file_bytes);
    // The bytes as read are kept beside the editable text, since both the edited mark and the save
    // compare against them. The text is read and parsed before the member is replaced, so a
    // failure leaves the earlier one in place.
    layout_file_.emplace(layout_file{path, opened, panel_cfg_text(opened, path.empty() ? "built-in panel.cfg" : path.string())});
}

// Finds a window by its section, ignoring case. The index is used for the session's windows and
// for layout_.windows alike, so the two must keep the same order.
size_t live_panel::window_index(const std::string& section, const std::string& where) const
{
    const auto& windows = session_->layout().windows;
    for (size_t w = 0; w < windows.size(); ++w) {
        if (same_folded(windows[w].section, section)) {
            return w;
        }
    }
    std::string names;
    for (const panel_window& window : windows) {
        names += (names.empty() ? "" : ", ") + window.section;
    }
    throw bench_error(where + ": no window '" + message_excerpt(section) + "' (the panel has " + names + ")");
}

// Gathers what the editor shows: places in window pixels from the running session, the modules
// that could be added, and whether there is something to save.
json live_panel::layout_state() const
{
    json windows = json::array();
    for (size_t w = 0; w < session_->layout().windows.size(); ++w) {
        const panel_window& window = session_->layout().windows[w];
        windows.push_back({{"section", window.section},
                           {"title", window.title},
                           {"virtual_cockpit", window.virtual_cockpit},
                           {"texture", message_excerpt(window.texture)},
                           {"size", {window.width, window.height}}});
    }
    json items = json::array();
    for (const session_gauge& gauge : session_->gauges()) {
        items.push_back({{"kind", "gauge"},
                         {"name", gauge.name},
                         {"window", gauge.window},
                         {"key", gauge.key},
                         {"place", {gauge.x, gauge.y, gauge.width, gauge.height}},
                         {"native", {gauge.native_width, gauge.native_height}}});
    }
    for (const session_placeholder& placeholder : session_->placeholders()) {
        items.push_back({{"kind", "placeholder"},
                         {"name", message_excerpt(placeholder.module_name) + "!" + message_excerpt(placeholder.gauge_name)},
                         {"window", placeholder.window},
                         {"key", placeholder.key},
                         {"place", {placeholder.x, placeholder.y, placeholder.width, placeholder.height}},
                         {"reason", placeholder.reason}});
    }
    json modules = json::array();
    std::error_code error;
    // Errors go to the error code instead of being thrown: a missing or unreadable folder gives an
    // empty or shorter list, and the rest of the state is still returned.
    for (std::filesystem::directory_iterator entry(gauges_folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().stem().string();
        // The name passes the same check as in add_gauge, so a listed module is not refused there
        // for its name. The list stops at 2000 entries.
        if (same_folded(entry->path().extension().string(), ".gau") && is_plain_name(name) && modules.size() < 2000) {
            modules.push_back(name);
        }
    }
    // A directory is read in no particular order, so the names are sorted to keep the list steady
    // between requests.
    std::sort(modules.begin(), modules.end());
    json state = {{"windows", windows}, {"items", items}, {"modules", modules}};
    state["file"] = layout_file_ && !layout_file_->path.empty() ? json(layout_file_->path.string()) : json(nullptr);
    // Compared by content, not by a flag: an edit that is taken back to the same text counts as
    // not edited.
    state["edited"] = layout_file_ && layout_file_->text.text() != layout_file_->opened;
    // The reason is present only when saving is impossible, so its absence means there is a file
    // to save to.
    if (!layout_file_ || layout_file_->path.empty()) {
        state["save_refused"] = layout_file_ ? "the bench opened no panel file (the built-in panel): Save as… downloads "
                                               "it as a new panel.cfg"
                                             : "the bench opened no panel file (one module): there is no panel to save";
    }
    return state;
}

// Three records of a line have to agree: the panel file's text, layout_, from which a restart
// builds the session, and the running gauge or placeholder. All lookups come first, then the text,
// then the other two.
void live_panel::move_gauge(const std::string& window, const std::string& key, const std::string& to_window, int x,
                            int y, int width, int height)
{
    check_place(x, y, width, height);
    const size_t from = window_index(window, "/window");
    // An empty target means the gauge stays in its window.
    const size_t to = to_window.empty() ? from : window_index(to_window, "/to_window");
    // A key belongs to a running gauge or to a placeholder, so both lists are searched. Entries
    // without a key have no line to edit and are passed over.
    auto* gauge = [&]() -> session_gauge* {
        for (session_gauge& candidate : session_->gauges()) {
            if (candidate.window == from && !candidate.key.empty() && same_folded(candidate.key, key)) {
                return &candidate;
            }
        }
        return nullptr;
    }();
    auto* placeholder = [&]() -> session_placeholder* {
        for (session_placeholder& candidate : session_->placeholders()) {
            if (candidate.window == from && !candidate.key.empty() && same_folded(candidate.key, key)) {
                return &candidate;
            }
        }
        return nullptr;
    }();
    if (gauge == nullptr && placeholder == nullptr) {
        throw bench_error("/key: no gauge line '" + message_excerpt(key) + "' in [" + window + "]");
    }
    panel_window& layout_from = layout_.windows.at(from);
    // The layout's own line must exist too, and this is settled before anything is changed.
    auto line = std::find_if(layout_from.gauges.begin(), layout_from.gauges.end(),
                             [&](const panel_gauge& g) { return same_folded(g.key, key); });
    if (line == layout_from.gauges.end()) {
        throw bench_error("/key: no gauge line '" + message_excerpt(key) + "' in [" + window + "]");
    }
    // The scale is that of the window the gauge ends up in, since its line will be read in that
    // window's units.
    auto [scale_x, scale_y] = session_->window_scale(to);
    const int old_width = gauge != nullptr ? gauge->width : placeholder->width;
    const int old_height = gauge != nullptr ? gauge->height : placeholder->height;
    // A line without a size keeps none while the gauge keeps its size: only its place changes.
    cfg_place place{.x = to_units(x, scale_x), .y = to_units(y, scale_y)};
    // The change is made on a copy, so that a text edit that throws leaves the layout's line as it
    // was.
    panel_gauge moved = *line;
    moved.x = place.x;
    moved.y = place.y;
    // A gauge of 100 by 100 whose line has no size, dragged without resizing, still has none
    // afterwards. A move to another window always writes the size, because that window may have a
    // different scale.
    if (line->width || width != old_width || height != old_height || to != from) {
        place.width = to_units(width, scale_x);
        place.height = to_units(height, scale_y);
        moved.width = place.width;
        moved.height = place.height;
    }
    if (layout_file_) {
        if (to == from) {
            layout_file_->text.set_place(layout_from.section, key, place);
        } else {
            // To change windows, the line is removed from one section and added to the other,
            // where it gets a new key. A move within the window keeps the key.
            std::string names = line->module_name + "!" + line->gauge_name;
            layout_file_->text.remove_gauge(layout_from.section, key);
            moved.key = layout_file_->text.add_gauge(layout_.windows.at(to).section, names, place);
        }
    } else if (to != from) {
        moved.key = next_key(layout_.windows.at(to));
    }
    if (to == from) {
        *line = moved;
    } else {
        // The erase invalidates the iterator, so from here on only the copy is used. The line goes
        // to the end of the target window's list.
        layout_from.gauges.erase(line);
        layout_.windows.at(to).gauges.push_back(moved);
    }
    // The session holds pixels where the layout line holds units, so the values given are stored
    // unconverted. The key is updated as well, or the next edit would not find the gauge.
    if (gauge != nullptr) {
        gauge->window = to;
        gauge->key = moved.key;
        gauge->x = x;
        gauge->y = y;
        gauge->width = width;
        gauge->height = height;
    } else {
        placeholder->window = to;
        placeholder->key = moved.key;
        placeholder->x = x;
        placeholder->y = y;
        placeholder->width = width;
        placeholder->height = height;
    }
    changed();
}

// Checks, loads the module, writes the line, and then enters it in the layout. A failure at any of
// these steps leaves neither a gauge nor a line behind.
void live_panel::add_gauge(const std::string& window, const std::string& module, int x, int y,
                           std::optional<int> width, std::optional<int> height)
{
    check_place(x, y, width, height);
    // A width may come alone, a height may not.
    if (height && !width) {
        throw bench_error("/height: a height needs a width");
    }
    if (!is_plain_name(module)) {
        throw bench_error("/module: expected the name of a module of the gauges folder, got '" +
                          message_excerpt(module) + "'");
    }
    const size_t w = window_index(window, "/window");
    auto [scale_x, scale_y] = session_->window_scale(w);
    panel_gauge line{.module_name = module, .x = to_units(x, scale_x), .y = to_units(y, scale_y),
                     .source = "/module " + module};
    if (width) {
        line.width = to_units(*width, scale_x);
    }
    if (height) {
        line.height = to_units(*height, scale_y);
    }
    // Loaded first: a module that cannot be loaded adds no line.
    session_gauge& gauge = session_->add_gauge(line, w, gauges_folder_);
    // The gauge's name is known only from the loaded module, and the panel line needs it after the
    // "!".
    line.gauge_name = gauge.module->gauge_name();
    try {
        cfg_place place{.x = line.x, .y = line.y, .width = line.width, .height = line.height};
        if (layout_file_) {
            line.key = layout_file_->text.add_gauge(layout_.windows.at(w).section, module + "!" + line.gauge_name, place);
        } else {
            line.key = next_key(layout_.windows.at(w));
        }
    } catch (...) {
        // The gauge just added is the last one, so it is taken out again when its line cannot be
        // written. The pictures are then matched to the old count before the error goes on.
        session_->remove_gauge(session_->gauges().size() - 1);
        pictures_.reset(session_->gauges().size());
        throw;
    }
    // The key exists only now, after the line was written; without it move_gauge and remove_gauge
    // would not find this gauge.
    gauge.key = line.key;
    layout_.windows.at(w).gauges.push_back(line);
    // The number of gauges has changed, so the pictures are set up again before changed() compares
    // them by index.
    pictures_.reset(session_->gauges().size());
    changed();
}

void live_panel::remove_gauge(const std::string& window, const std::string& key)
{
    const size_t w = window_index(window, "/window");
    auto& lines = layout_.windows.at(w).gauges;
    // The line is looked up in the layout first, so an unknown key is refused before the text or
    // the session changes.
    auto line = std::find_if(lines.begin(), lines.end(), [&](const panel_gauge& g) { return same_folded(g.key, key); });
    if (line == lines.end()) {
        throw bench_error("/key: no gauge line '" + message_excerpt(key) + "' in [" + window + "]");
    }
    // The text goes first: if that edit throws, the layout and the running gauge are still
    // complete.
    if (layout_file_) {
        layout_file_->text.remove_gauge(layout_.windows.at(w).section, key);
    }
    lines.erase(line);
    auto& gauges = session_->gauges();
    for (size_t g = 0; g < gauges.size(); ++g) {
        if (gauges[g].window == w && same_folded(gauges[g].key, key)) {
            // Later gauges move down one index, so the pictures are reset. gauges is a reference,
            // so its size is already the new one. Returning here also ends the loop, whose index
            // no longer fits.
            session_->remove_gauge(g);
            pictures_.reset(gauges.size());
            changed();
            return;
        }
    }
    auto& placeholders = session_->placeholders();
    // No running gauge had the key, so the line was a placeholder's. Placeholders have no
    // pictures, hence no reset here.
    placeholders.erase(std::remove_if(placeholders.begin(), placeholders.end(),
                                      [&](const session_placeholder& p) { return p.window == w && same_folded(p.key, key); }),
                       placeholders.end());
    changed();
}

// Writes the edited text to the panel file. The built-in panel and a single module have no file of
// their own and are refused, each with its own reason.
json live_panel::save_layout()
{
    if (!layout_file_ || layout_file_->path.empty()) {
        const std::string why = layout_file_ ? "the built-in panel): Save as… downloads it as a new panel.cfg"
                                             : "one module): there is no panel to save";
        throw bench_error("not saved: the bench opened no panel file (" + why);
    }
    std::string text = layout_file_->text.text();
    // The bytes as opened go along so that a file changed on disk meanwhile can be told apart and
    // refused. If this throws, the edits stay unsaved and opened is unchanged.
    save_panel_cfg(layout_file_->path.string(), layout_file_->opened, text);
    // Worked out before opened is replaced below, after which the two would be equal. Saving
    // without edits reports written as false and no backup.
    bool written = text != layout_file_->opened;
    // The saved text becomes the new point of comparison: layout_state reports no edits, and the
    // next save expects these bytes on disk.
    layout_file_->opened = text;
    return {{"file", layout_file_->path.string()},
            {"written", written},
            {"backup", written ? json(layout_file_->path.string() + ".bak") : json(nullptr)}};
}

// Unlike save_layout, this also serves the built-in panel, which has a text but no path.
std::string live_panel::layout_bytes() const
{
    if (!layout_file_) {
        throw bench_error("the bench opened no panel (one module): there is no panel.cfg to save");
    }
    return layout_file_->text.text();
}

}  // namespace bench
