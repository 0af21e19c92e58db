/*
 * Loads the gauge modules a panel layout names, runs their gauges through install, initialise,
 * update, draw and kill, and records what they did to the simulated host. The constructor settles
 * each window's size, loads its gauges and turns those it cannot load into placeholders unless
 * told to be strict; start() must then run before cycle(), and stop() or the destructor ends the
 * session. Gauges from the same file share one module in modules_, and each gauge's instance reads
 * that module's memory, so instances go before modules. After calls into a gauge, the session
 * tells the after_service callback, then moves new key events and named variable changes into its
 * own logs.
 */
#include "panel_session.h"

#include "bench_error.h"
#include "call_trace.h"
#include "fault_handler.h"
#include "host_catalogue.h"
#include "host_error.h"
#include "input_limits.h"
#include "message_text.h"
#include "module_lookup.h"
#include "panel_host.h"
#include "program_paths.h"
#include "window_backgrounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

standin::panel_host& host()
{
    return standin::panel_host::get();
}

// A path given with the gauge wins and is used as it stands; otherwise the name is looked up in
// the gauges folder, so ZEL2_VSI becomes ZEL2_VSI.gau there. The file is not checked here.
std::filesystem::path module_file_of(const panel_gauge& placement, const std::filesystem::path& gauges_folder)
{
    if (!placement.module_path.empty()) {
        return placement.module_path;
    }
    return gauges_folder / (placement.module_name + ".gau");
}

// A gauge's own size: its root element's bitmap.
void measure(session_gauge& gauge, const std::string& where)
{
    const auto& chain = gauge.instance->chain();
    const render::bitmap* root = chain.empty() ? nullptr : gauge.bitmaps->find(chain.front()->bitmap_id);
    // place() divides by the native width, so a missing or zero-sized root bitmap has to stop
    // here. A gauge with no elements at all is reported with id 0x0.
    if (root == nullptr || root->width <= 0 || root->height <= 0) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%X", chain.empty() ? 0u : static_cast<unsigned>(chain.front()->bitmap_id));
        throw bench_error(where + ": " + gauge.module_file + ": the root element's bitmap " + id +
                          " is not among the module's bitmaps");
    }
    gauge.native_width = root->width;
    gauge.native_height = root->height;
}

// A place beyond the bench's limits: refused as the panel's fault, never a placeholder.
struct placement_error : bench_error {
    using bench_error::bench_error;
};

// Settles the gauge's pixel rectangle and needs the native size from measure() first. With both
// sizes given they are used as they are; with only a height, the width stays native. With only a
// width of 100 and a native size of 200 x 150, the height is 100 * 150 / 200 = 75, and never less
// than 1.
void place(session_gauge& gauge, const panel_gauge& placement)
{
    gauge.x = placement.x;
    gauge.y = placement.y;
    // Held in 64 bits so that width * height cannot overflow before it is compared with the limit;
    // the casts to int come only after the check.
    int64_t width = placement.width.value_or(gauge.native_width);
    int64_t height = gauge.native_height;
    if (placement.height) {
        height = *placement.height;
    } else if (placement.width) {
        // Width only: the gauge keeps its own proportions.
        height = std::max<int64_t>(1, std::llround(static_cast<double>(*placement.width) * gauge.native_height /
                                                   gauge.native_width));
    }
    // The layout reader bounded what the line gave; the gauge's own size
    // and proportions can still make a picture too large to compose.
    if (width > limits::picture_side || height > limits::picture_side || width * height > limits::picture_pixels) {
        throw placement_error(placement.source + ": expected a gauge placed at most " + std::to_string(limits::picture_side) +
                          " pixels a side and " + std::to_string(limits::picture_pixels) + " pixels in all, got " +
                          std::to_string(width) + " x " + std::to_string(height) + " (" + gauge.name + " is " +
                          std::to_string(gauge.native_width) + " x " + std::to_string(gauge.native_height) + ")");
    }
    gauge.width = static_cast<int>(width);
    gauge.height = static_cast<int>(height);
}

// A module that is not there is called missing, with the folder it was
// looked for in and the nearest name beside it, before anything reads it.
void refuse_missing_module(const panel_gauge& placement, const std::filesystem::path& file,
                           const std::filesystem::path& gauges_folder)
{
    // With an error code the check does not throw: a path that cannot be examined counts as not
    // there and gets the same message.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        return;
    }
    // Only a bare name is searched for as a name. For a module given by path, the lookup gets the
    // whole path, so the message speaks of the file that was asked for.
    bool by_name = placement.module_path.empty() && !module_file::names_a_module_path(placement.module_name);
    module_file::module_lookup lookup =
        module_file::find_module(by_name ? placement.module_name : file.string(), gauges_folder);
    throw bench_error(placement.source + ": " +
                      (lookup.problem.empty() ? file.string() + ": no such module file" : lookup.problem));
}

// A loader's message about a copy, naming the file it was copied from.
std::string naming_original(std::string message, const std::filesystem::path& copy, const std::filesystem::path& file)
{
    const std::string copied = copy.string();
    const std::string original = file.string();
    if (!copied.empty() && copied != original) {
        // The search resumes after the inserted text. If the original path contained the copy's
        // path, searching from the same place would find it again and never end.
        for (size_t at = message.find(copied); at != std::string::npos; at = message.find(copied, at)) {
            message.replace(at, copied.size(), original);
            at += original.size();
        }
    }
    return message;
}

}  // namespace

std::string cursor_name(int32_t cursor)
{
    switch (cursor) {
    case CURSOR_NONE: return "none";
    case CURSOR_UP_ARROW: return "up arrow";
    case CURSOR_DOWN_ARROW: return "down arrow";
    case CURSOR_HAND: return "hand";
    default: return "cursor " + std::to_string(cursor);
    }
}

namespace {

// How many pixels of the window's picture one of its units is.
double pixels_per_unit(int pixels, int units)
{
    // Where either count is unknown (zero), the scale is 1 and units are taken as pixels. A window
    // 1320 pixels wide with 660 units gives 2.0.
    return units > 0 && pixels > 0 ? static_cast<double>(pixels) / units : 1.0;
}

int scaled(int units, double scale)
{
    // A scale of exactly 1 leaves the number untouched; otherwise it is rounded to the nearest
    // pixel, halves away from zero, so 15 units at 0.5 give 7.5 and then 8.
    return scale == 1.0 ? units : static_cast<int>(std::llround(units * scale));
}

// A line's place in the window's units turned into its pixels.
panel_gauge in_pixels(const panel_gauge& placement, double scale_x, double scale_y)
{
    // Works on a copy, because the layout keeps its lines in window units. A size that was given
    // never falls below one pixel: a width of 1 at scale 0.25 rounds to 0 and is raised to 1. A
    // size that was left out stays out, so place() can still use the native one.
    panel_gauge result = placement;
    result.x = scaled(placement.x, scale_x);
    result.y = scaled(placement.y, scale_y);
    if (placement.width) {
        result.width = std::max(1, scaled(*placement.width, scale_x));
    }
    if (placement.height) {
        result.height = std::max(1, scaled(*placement.height, scale_y));
    }
    return result;
}

// A skip entry must equal the whole module name or the whole gauge name; case counts and parts of
// a name do not match.
bool skipped(const panel_gauge& placement, const session_options& options)
{
    return std::any_of(options.skip.begin(), options.skip.end(), [&](const std::string& name) {
        return name == placement.module_name || name == placement.gauge_name;
    });
}

// The reason in a word or two, for the box and the summary.
std::string placeholder_reason(const std::string& message, const std::filesystem::path& file)
{
    // The file is looked at again instead of reading the message, so a missing module gets the
    // same short reason however the error was worded.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return "not in the gauges folder";
    }
    std::string reason = message;
    // "...: file.gau is a damaged module file, not loaded: <check>" -> "refused: <check>"
    size_t damaged = reason.find("not loaded: ");
    if (damaged != std::string::npos) {
        // 12 is the length of "not loaded: ", so only the failed check is kept.
        reason = reason.substr(damaged + 12);
    } else if (size_t colon = reason.rfind(": "); colon != std::string::npos && colon + 2 < reason.size()) {
        // Without that phrase, the text after the last ": " is kept: "panel.cfg:7: x.gau: bad
        // header" becomes "bad header". A message that ends in ": " is kept whole, since nothing
        // would be left.
        reason = reason.substr(colon + 2);
    }
    return "refused: " + message_excerpt(reason, 120);
}

}  // namespace

// Works through the windows in order: background, window size, scale, then gauges. The size must
// be final before the scale is taken from it, and the scale before any gauge is placed. Nothing is
// installed yet; that is start()'s work.
panel_session::panel_session(const panel_layout& layout, const std::filesystem::path& gauges_folder,
                             const session_options& options)
    : layout_(layout), module_source_(options.module_source)
{
    // The host outlives a session, so variables and events of an earlier one are cleared before
    // any module can see them.
    host().reset();
    notes_ = layout_.notes;
    standin::call_trace::set_frame(0);
    std::map<std::string, int> name_counts;
    for (size_t w = 0; w < layout_.windows.size(); ++w) {
        // A reference into the session's own copy of the layout: sizes worked out below are kept
        // there and the caller's layout stays as it was.
        panel_window& window = layout_.windows[w];
        loaded_background background = load_background(layout_, window, layout_.file);
        if (!background.warning.empty()) {
            notes_.push_back(background.warning);
        }
        if (background.image && !window.virtual_cockpit) {
            // A size_mm= of one number, or none: the bitmap's proportions, or its size.
            if (window.width == 0) {
                window.width = background.image->width;
                window.height = background.image->height;
            } else if (window.height == 0) {
                // A width of 400 over an 800 x 600 background gives a height of 400 * 600 / 800 =
                // 300.
                window.height = std::max<int>(1, static_cast<int>(std::llround(static_cast<double>(window.width) *
                                                                               background.image->height /
                                                                               background.image->width)));
            }
            // The background's proportions can turn an acceptable width into a huge height, so the
            // limits are applied again to the computed size. The product is taken in 64 bits to
            // avoid overflow.
            if (int64_t{window.width} * window.height > limits::picture_pixels || window.height > limits::picture_side) {
                throw bench_error(layout_.file + ":" + std::to_string(window.line) + ": expected a window of at most " +
                                  std::to_string(limits::picture_pixels) + " pixels, got " + std::to_string(window.width) +
                                  " x " + std::to_string(window.height) + " from its background's proportions");
            }
        } else if (window.height == 0 && window.width != 0) {
            // With no background to take proportions from, a single given number makes the window
            // square.
            window.height = window.width;
        }
        // One entry is added for each window, even when there is no image, so that backgrounds_
        // and the layout's windows share the same index.
        backgrounds_.push_back(std::move(background.image));
        const double scale_x = pixels_per_unit(window.width, window.units_width);
        const double scale_y = pixels_per_unit(window.height, window.units_height);
        for (const panel_gauge& line : window.gauges) {
            panel_gauge placement = in_pixels(line, scale_x, scale_y);
            std::filesystem::path file = module_file_of(placement, gauges_folder);
            // Stands in for a gauge that was skipped or could not be loaded. Its native size is
            // unknown, so a missing width takes the height, or 100 units if there is none, and a
            // missing height takes the width: a line with only a height of 50 gives a 50 x 50 box.
            auto add_placeholder = [&](const std::string& reason) {
                // The line's size, or 100 units square; never larger than a picture may be.
                int width = std::clamp<int>(placement.width.value_or(placement.height.value_or(scaled(100, scale_x))), 1,
                                            static_cast<int>(limits::picture_side));
                int height = std::clamp<int>(placement.height.value_or(width), 1, static_cast<int>(limits::picture_side));
                // Both sides can be within the side limit while the area is not; the box then
                // becomes 1024 pixels square instead of being refused.
                if (int64_t{width} * height > limits::picture_pixels) {
                    width = height = 1024;
                }
                placeholders_.push_back({.window = w, .x = placement.x, .y = placement.y, .width = width,
                                         .height = height, .module_name = placement.module_name,
                                         .gauge_name = placement.gauge_name, .key = placement.key,
                                         .reason = reason, .source = placement.source});
            };
            if (skipped(placement, options)) {
                add_placeholder("skipped (--skip)");
                continue;
            }
            try {
                // On failure load_gauge() adds nothing to gauges_ and uses up no repeat number, so
                // the line can become a placeholder and the next gauge of that name is still
                // numbered without a gap.
                load_gauge(placement, file, w, name_counts, gauges_folder);
            } catch (const placement_error&) {
                // placement_error is a kind of bench_error, so it must be caught first; below it
                // would be turned into a placeholder.
                throw;
            } catch (const bench_error& error) {
                if (options.strict) {
                    throw;
                }
                add_placeholder(placeholder_reason(error.what(), file));
            }
        }
        // A window given without a size (one module on the command line) is the size of what it holds.
        if (window.width == 0 || window.height == 0) {
            // gauges_ and placeholders_ hold those of all windows, so only this window's are
            // counted. The size reaches the furthest right and bottom edges: gauges of 200 x 200
            // at 0, 0 and at 250, 0 make a window 450 wide and 200 high.
            for (const session_gauge& gauge : gauges_) {
                if (gauge.window == w) {
                    window.width = std::max(window.width, gauge.x + gauge.width);
                    window.height = std::max(window.height, gauge.y + gauge.height);
                }
            }
            for (const session_placeholder& placeholder : placeholders_) {
                if (placeholder.window == w) {
                    window.width = std::max(window.width, placeholder.x + placeholder.width);
                    window.height = std::max(window.height, placeholder.y + placeholder.height);
                }
            }
        }
    }
}

// Finds or loads the module, checks which gauge it holds, then builds the gauge and appends it to
// gauges_. The placement must already be in pixels. All failures expected here leave as
// bench_error, which the constructor relies on to choose a placeholder.
void panel_session::load_gauge(const panel_gauge& placement, const std::filesystem::path& file, size_t window,
                               std::map<std::string, int>& name_counts, const std::filesystem::path& gauges_folder)
{
    // The absolute, tidied path is the key, so two spellings of the same file, such as a/../x.gau
    // and x.gau, share one loaded module. Links are not followed.
    const std::filesystem::path key = std::filesystem::absolute(file).lexically_normal();
    // Adds an empty entry when the key is new. The handlers below erase it if loading fails, so
    // that a later gauge from the same file tries again instead of finding an entry without a
    // module.
    auto& module = modules_[key];
    std::filesystem::path loaded = file;
    try {
        if (!module) {
            refuse_missing_module(placement, file, gauges_folder);
            if (module_source_) {
                // The caller may supply a copy to load in the file's place. Messages and the key
                // keep the original path; only the loader sees the copy.
                loaded = module_source_(file);
            }
            module_call call(file.string(), placement.gauge_name, "loading");
            module = std::make_unique<standin::gauge_module>(loaded);
            loaded_from_[key] = loaded;
        }
    } catch (const standin::host_error& error) {
        modules_.erase(key);
        throw bench_error(placement.source + ": " + naming_original(error.what(), loaded, file));
    } catch (const bench_error&) {
        modules_.erase(key);
        throw;
    }
    std::string gauge_name = module->gauge_name();
    // An empty name in the placement accepts whatever gauge the module holds. On a mismatch the
    // module stays loaded for other lines that name its gauge rightly.
    if (!placement.gauge_name.empty() && placement.gauge_name != gauge_name) {
        throw bench_error(placement.source + ": unknown gauge name '" + message_excerpt(placement.gauge_name) +
                          "': " + file.string() + " holds the gauge '" + message_excerpt(gauge_name) + "'");
    }
    session_gauge gauge;
    int repeat = name_counts[gauge_name] + 1;
    // The first gauge of a name keeps it plain and later ones are numbered from 2: VSI, VSI#2,
    // VSI#3. This name is how gauge() finds it and what the logs show.
    gauge.name = repeat == 1 ? gauge_name : gauge_name + "#" + std::to_string(repeat);
    gauge.window = window;
    gauge.module = module.get();
    gauge.module_file = file.string();
    gauge.key = placement.key;
    gauge.placement = placement;
    make(gauge);
    // Counted only once make() has succeeded.
    name_counts[gauge_name] = repeat;
    gauges_.push_back(std::move(gauge));
}

std::pair<double, double> panel_session::window_scale(size_t window) const
{
    const panel_window& shown = layout_.windows.at(window);
    return {pixels_per_unit(shown.width, shown.units_width), pixels_per_unit(shown.height, shown.units_height)};
}

// Adds a gauge to a window of the running panel, with the line given in window units. Unlike in
// the constructor, a failure is thrown to the caller and leaves no placeholder; the layout gets
// the line only after the gauge is loaded.
session_gauge& panel_session::add_gauge(const panel_gauge& line, size_t window,
                                        const std::filesystem::path& gauges_folder)
{
    if (window >= layout_.windows.size()) {
        throw bench_error("no window " + std::to_string(window));
    }
    // Placeholders count towards the limit as well, since each stands for a gauge of the panel.
    if (gauges_.size() + placeholders_.size() >= 256) {
        throw bench_error("expected at most 256 gauges in a panel");
    }
    auto [scale_x, scale_y] = window_scale(window);
    panel_gauge placement = in_pixels(line, scale_x, scale_y);
    // Named as a repeat past every gauge of the same name already here.
    std::map<std::string, int> name_counts;
    for (const session_gauge& gauge : gauges_) {
        std::string base = gauge.module->gauge_name();
        int repeat = 1;
        // The part before the last '#' must equal the module's gauge name, so a name that itself
        // contains '#' is not mistaken for a repeat. With VSI and VSI#3 present the highest is 3
        // and the new gauge becomes VSI#4; the free number 2 is not reused.
        if (size_t hash = gauge.name.rfind('#'); hash != std::string::npos && gauge.name.substr(0, hash) == base) {
            repeat = std::atoi(gauge.name.c_str() + hash + 1);
        }
        name_counts[base] = std::max(name_counts[base], repeat);
    }
    load_gauge(placement, module_file_of(placement, gauges_folder), window, name_counts, gauges_folder);
    // The line is stored in window units as it came; storing the scaled placement would mix pixels
    // into a layout measured in units.
    layout_.windows[window].gauges.push_back(line);
    session_gauge& gauge = gauges_.back();
    // start() has already passed in this case, so the gauge is installed and initialised here.
    // Before start(), the gauge waits and start() does it with the rest.
    if (started_) {
        service(gauge, PANEL_SERVICE_PRE_INSTALL);
        service(gauge, PANEL_SERVICE_PRE_INITIALIZE);
    }
    return gauge;
}

// An index out of range throws. The kill has to reach the gauge while its instance still exists;
// after the erase, later gauges move down by one index. The module stays loaded in modules_.
void panel_session::remove_gauge(size_t index)
{
    session_gauge& gauge = gauges_.at(index);
    if (started_) {
        service(gauge, PANEL_SERVICE_PRE_KILL);
    }
    gauges_.erase(gauges_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Gives one line for all placeholders, or an empty string if there are none, such as "1 gauge
// drawn as a placeholder: A!B (Window00/gauge03, panel.cfg:12): not in the gauges folder".
std::string panel_session::placeholder_summary() const
{
    if (placeholders_.empty()) {
        return "";
    }
    std::string summary = std::to_string(placeholders_.size()) +
                          (placeholders_.size() == 1 ? " gauge drawn as a placeholder:" : " gauges drawn as placeholders:");
    for (size_t i = 0; i < placeholders_.size(); ++i) {
        const session_placeholder& placeholder = placeholders_[i];
        summary += (i == 0 ? " " : "; ") + message_excerpt(placeholder.module_name) + "!" +
                   message_excerpt(placeholder.gauge_name) + " (" + layout_.windows[placeholder.window].section +
                   (placeholder.key.empty() ? "" : "/" + placeholder.key) + ", " + placeholder.source + "): " +
                   placeholder.reason;
    }
    return summary;
}

// Builds the instance and bitmaps from gauge.module, then measures and places the gauge, in that
// order because each step uses the one before. It works from the stored placement, so
// replace_module() can run it again and get the new module's native size.
void panel_session::make(session_gauge& gauge)
{
    const panel_gauge& placement = gauge.placement;
    {
        // The host reads the module's records and bitmaps, wherever their pointers lead.
        module_call call(gauge.module_file, gauge.name, "reading its records and bitmaps");
        try {
            gauge.instance = std::make_unique<standin::gauge_instance>(*gauge.module);
            gauge.bitmaps = render::module_bitmaps(
                *gauge.module, native_bitmap_folder(std::filesystem::path(placement.module_name).filename().string()));
        } catch (const std::exception& error) {
            throw bench_error(placement.source + ": " + error.what());
        }
    }
    gauge.instance->set_trace_name(gauge.name);
    measure(gauge, placement.source);
    place(gauge, placement);
}

std::vector<std::filesystem::path> panel_session::module_files() const
{
    std::vector<std::filesystem::path> files;
    // An entry holds no module between unloading and loading in replace_module(), so empty ones
    // are passed over.
    for (const auto& [file, module] : modules_) {
        if (module) {
            files.push_back(file);
        }
    }
    return files;
}

// Swaps the module under every gauge that runs from `file` and returns their names. The order is:
// try the new file, save named values, kill, drop the instances, unload, load, rebuild, install
// and initialise, restore the values, draw. Before start() the kill and everything after the
// rebuild are left out.
std::vector<std::string> panel_session::replace_module(const std::filesystem::path& file,
                                                       const std::filesystem::path& load_from)
{
    const std::filesystem::path key = std::filesystem::absolute(file).lexically_normal();
    auto found = modules_.find(key);
    std::vector<session_gauge*> targets;
    if (found != modules_.end()) {
        for (session_gauge& gauge : gauges_) {
            if (gauge.module == found->second.get()) {
                targets.push_back(&gauge);
            }
        }
    }
    if (targets.empty()) {
        throw bench_error(file.string() + ": no gauge of the panel runs from this module file");
    }
    const std::string shown = targets.front()->module_file;
    // Copied now because the module that gives the name is unloaded before the name is used again.
    const std::string gauge_name = found->second->gauge_name();
    // Loaded once beside the running module: a file the loader refuses, or
    // one that holds another gauge, changes nothing.
    {
        std::unique_ptr<standin::gauge_module> trial;
        try {
            module_call call(shown, gauge_name, "loading");
            trial = std::make_unique<standin::gauge_module>(load_from);
        } catch (const standin::host_error& error) {
            throw bench_error(naming_original(error.what(), load_from, shown));
        }
        if (trial->gauge_name() != gauge_name) {
            throw bench_error(shown + ": the new file holds the gauge '" + message_excerpt(trial->gauge_name()) +
                              "', not '" + message_excerpt(gauge_name) + "'");
        }
    }
    // Saved before the kill, while the old module's values still stand. Only names the host knows
    // are kept.
    std::map<std::string, uint32_t> named;
    for (const std::string& name : found->second->registered_names()) {
        if (std::optional<uint32_t> value = host().read_named(name)) {
            named[name] = *value;
        }
    }
    if (started_) {
        for (session_gauge* gauge : targets) {
            // A gauge already killed by hand does not get a second kill.
            if (!gauge->killed) {
                kill(*gauge);
            }
        }
    }
    for (session_gauge* gauge : targets) {
        // Instances and bitmaps come from the old module, so they are released before it is
        // unloaded; afterwards they would refer to memory that is gone.
        gauge->instance.reset();
        gauge->bitmaps.reset();
        gauge->module = nullptr;
    }
    {
        module_call call(shown, "", "unloading");
        found->second.reset();
    }
    {
        module_call call(shown, gauge_name, "loading");
        found->second = std::make_unique<standin::gauge_module>(load_from);
    }
    loaded_from_[key] = load_from;
    std::vector<std::string> names;
    for (session_gauge* gauge : targets) {
        gauge->module = found->second.get();
        // A gauge that had been killed by hand comes back to life with the new module.
        gauge->killed = false;
        make(*gauge);
        names.push_back(gauge->name);
    }
    if (started_) {
        for (session_gauge* gauge : targets) {
            service(*gauge, PANEL_SERVICE_PRE_INSTALL);
            service(*gauge, PANEL_SERVICE_PRE_INITIALIZE);
        }
        for (const auto& [name, value] : named) {
            std::optional<uint32_t> now = host().read_named(name);
            // Restored after initialising, because that may set starting values: a variable at 7
            // that initialise puts to 0 is written back to 7. A name the host no longer has is not
            // created again.
            if (now && *now != value) {
                write_named(name, value, "reload of " + gauge_name);
            }
        }
        // Drawn last, so the gauges show the restored values and not those from initialising.
        for (session_gauge* gauge : targets) {
            service(*gauge, PANEL_SERVICE_PRE_DRAW);
        }
    }
    return names;
}

// Kills the gauges if the session still runs, then releases instances before modules. No error may
// leave a destructor, so one thrown while stopping is swallowed.
panel_session::~panel_session()
{
    if (started_) {
        try {
            stop();
        } catch (...) {
            // Tearing down after an earlier error: that error is the one reported.
        }
    }
    gauges_.clear();
    for (auto& [file, module] : modules_) {
        module_call call(file.string(), "", "unloading");
        module.reset();
    }
}

// Finds a gauge by its exact name, including any "#2". An unknown name throws with the list of
// gauges and the nearest match; `where` says whose request it was.
session_gauge& panel_session::gauge(const std::string& name, const std::string& where)
{
    for (session_gauge& gauge : gauges_) {
        if (gauge.name == name) {
            return gauge;
        }
    }
    std::string names;
    for (const session_gauge& gauge : gauges_) {
        names += (names.empty() ? "" : ", ") + gauge.name;
    }
    std::vector<std::string> known;
    for (const session_gauge& gauge : gauges_) {
        known.push_back(gauge.name);
    }
    throw bench_error(where + ": unknown gauge name '" + message_excerpt(name) + "': expected one of the panel's gauges (" +
                      message_excerpt(names, 400) + ")" + host_catalogue::did_you_mean(name, known));
}

// Each gauge is installed and initialised before the next one begins, so a later gauge can find
// named variables that an earlier one registered.
void panel_session::start()
{
    for (session_gauge& gauge : gauges_) {
        size_t log_start = host().key_events().size();
        {
            module_call call(gauge.module_file, gauge.name, "install");
            gauge.instance->install();
        }
        notify(gauge, PANEL_SERVICE_PRE_INSTALL);
        {
            module_call call(gauge.module_file, gauge.name, "initialise");
            gauge.instance->initialize();
        }
        notify(gauge, PANEL_SERVICE_PRE_INITIALIZE);
        note_key_events(log_start, gauge.name, "install and initialise");
        note_named_changes("gauge " + gauge.name);
    }
    // Set only when every gauge has come through; if one throws, the destructor does not try to
    // stop a panel that is half started.
    started_ = true;
}

void panel_session::stop()
{
    if (!started_) {
        return;
    }
    // Cleared before the first kill, so that if one throws, the destructor does not begin the
    // round again. A second stop() does nothing.
    started_ = false;
    for (session_gauge& gauge : gauges_) {
        if (gauge.killed) {
            continue;  // killed by hand already
        }
        kill(gauge);
    }
}

// Sends the kill and logs its effects but leaves the killed flag alone; service() is the one that
// sets it.
void panel_session::kill(session_gauge& gauge)
{
    size_t log_start = host().key_events().size();
    {
        module_call call(gauge.module_file, gauge.name, "kill");
        gauge.instance->kill();
    }
    notify(gauge, PANEL_SERVICE_PRE_KILL);
    note_key_events(log_start, gauge.name, "kill");
    note_named_changes("gauge " + gauge.name);
}

void panel_session::set_variables(const std::map<int32_t, double>& values)
{
    for (const auto& [token, value] : values) {
        host().set_variable(token, value);
    }
}

// Changes are noted at once under `by`; otherwise the next gauge call would be logged as their
// cause. Returns what the host reports about the write.
bool panel_session::write_named(const std::string& name, uint32_t value, const std::string& by)
{
    bool written = host().write_named(name, value);
    note_named_changes(by);
    return written;
}

// Passes a click to the gauge and logs both the click and what it caused. Areas are counted from 1
// in the text, so index 0 reads "click on area 1".
click_entry panel_session::click(session_gauge& gauge, int32_t x, int32_t y)
{
    size_t log_start = host().key_events().size();
    click_entry entry{.frame = frame_, .gauge = gauge.name, .x = x, .y = y};
    {
        module_call call(gauge.module_file, gauge.name, "click");
        entry.result = gauge.instance->click(x, y);
    }
    std::string cause = entry.result.hit.area != nullptr
                            ? "click on area " + std::to_string(entry.result.hit.area_index + 1)
                            : "click outside every area";
    // A click is no service call, so the callback gets 0 as the id.
    notify(gauge, 0);
    note_key_events(log_start, gauge.name, cause);
    note_named_changes("click on " + gauge.name);
    clicks_.push_back(entry);
    return entry;
}

// One round of the panel: the before_update hook, an update for each living gauge, then a draw for
// each. All updates come before the first draw, so each gauge draws with what the others' updates
// left behind. A round that throws is not counted.
void panel_session::cycle()
{
    if (before_update) {
        before_update();
    }
    for (session_gauge& gauge : gauges_) {
        if (gauge.killed) {
            continue;
        }
        size_t log_start = host().key_events().size();
        {
            module_call call(gauge.module_file, gauge.name, "update");
            gauge.instance->update();
        }
        notify(gauge, PANEL_SERVICE_PRE_UPDATE);
        note_key_events(log_start, gauge.name, "update");
    }
    draw();
    ++cycles_;
}

void panel_session::draw()
{
    for (session_gauge& gauge : gauges_) {
        if (gauge.killed) {
            continue;
        }
        size_t log_start = host().key_events().size();
        {
            // The braces end the module_call before the callback and the logs run, so the bench's
            // own work does not count as the gauge's draw.
            module_call call(gauge.module_file, gauge.name, "draw");
            gauge.instance->draw();
        }
        notify(gauge, PANEL_SERVICE_PRE_DRAW);
        note_key_events(log_start, gauge.name, "draw");
        note_named_changes("gauge " + gauge.name);
    }
}

namespace {

// The phase a fault report names for a service id sent by hand.
const char* service_phase(int32_t service_id)
{
    switch (service_id) {
    case PANEL_SERVICE_PRE_INSTALL: return "install";
    case PANEL_SERVICE_PRE_INITIALIZE: return "initialise";
    case PANEL_SERVICE_PRE_UPDATE: return "update";
    case PANEL_SERVICE_PRE_DRAW: return "draw";
    case PANEL_SERVICE_PRE_KILL: return "kill";
    default: return "a service id sent by hand";
    }
}

}  // namespace

// Sends one service id by hand, with the same logging as the regular rounds. A kill marks the
// gauge so that cycle(), draw() and stop() pass over it, and an install brings it back.
void panel_session::service(session_gauge& gauge, int32_t service_id)
{
    size_t log_start = host().key_events().size();
    {
        module_call call(gauge.module_file, gauge.name, service_phase(service_id));
        // Drawing goes through the instance's draw(), the same way draw() does it, and not through
        // the plain service call.
        if (service_id == PANEL_SERVICE_PRE_DRAW) {
            gauge.instance->draw();
        } else {
            gauge.instance->service(service_id);
        }
    }
    if (service_id == PANEL_SERVICE_PRE_KILL) {
        gauge.killed = true;
    } else if (service_id == PANEL_SERVICE_PRE_INSTALL) {
        gauge.killed = false;
    }
    // The killed flag is already set by now, so the callback sees the gauge's new state.
    notify(gauge, service_id);
    note_key_events(log_start, gauge.name, "service " + std::to_string(service_id));
    note_named_changes("gauge " + gauge.name);
}

// Gives the gauge a new instance from the module already loaded. The old instance gets its kill
// first; the new one must be installed and initialised before use. Bitmaps, size and place stay as
// they are.
void panel_session::recreate(session_gauge& gauge)
{
    service(gauge, PANEL_SERVICE_PRE_KILL);
    {
        module_call call(gauge.module_file, gauge.name, "reading its records");
        gauge.instance = std::make_unique<standin::gauge_instance>(*gauge.module);
        gauge.instance->set_trace_name(gauge.name);
    }
    service(gauge, PANEL_SERVICE_PRE_INSTALL);
    service(gauge, PANEL_SERVICE_PRE_INITIALIZE);
}

// The session's logs and the call trace must carry the same frame number, so both are set
// together.
void panel_session::set_frame(int frame)
{
    frame_ = frame;
    standin::call_trace::set_frame(frame);
}

void panel_session::notify(const session_gauge& gauge, int32_t service_id)
{
    if (after_service) {
        after_service(gauge, service_id);
    }
}

render::picture panel_session::draw_picture(const session_gauge& gauge) const
{
    // The renderer reads the element records where the module keeps them.
    module_call call(gauge.module_file, gauge.name, "drawing its picture");
    return render::draw_gauge(*gauge.instance, *gauge.bitmaps);
}

// Moves the host's events from log_start on into the session's log. Repeats from updates in the
// same or the next frame are folded: the same event and value in frames 5, 6 and 7 make one entry
// from 5 to 7 with a count of 3, while the next one in frame 9 starts a new entry. Only the newest
// entry is compared, so another event in between also starts a new one.
void panel_session::note_key_events(size_t log_start, const std::string& gauge, const std::string& cause)
{
    const auto& log = host().key_events();
    for (size_t i = log_start; i < log.size(); ++i) {
        const standin::key_event_record& record = log[i];
        if (!key_events_.empty()) {
            key_event_entry& last = key_events_.back();
            bool same = last.gauge == gauge && last.cause == cause && last.event == record.key_event &&
                        last.value == record.value;
            if (same && (last.last_frame == frame_ || last.last_frame + 1 == frame_) && cause == "update") {
                last.last_frame = frame_;
                ++last.count;
                continue;
            }
        }
        key_events_.push_back({frame_, frame_, 1, gauge, cause, record.key_event, record.value});
    }
    // The log of every event lives here now; the host's would only grow.
    host().clear_key_events();
}

// Compares the host's named variables with the last snapshot and logs the differences under `by`.
// A new name has no old value and a vanished one no new value. Only the end state counts: 3 to 4
// to 5 between two calls is logged as 3 to 5, and a value changed and put back is not logged.
void panel_session::note_named_changes(const std::string& by)
{
    std::map<std::string, uint32_t> now;
    for (const standin::named_variable& variable : host().named_variables()) {
        now[variable.name] = variable.value;
    }
    for (const auto& [name, value] : now) {
        auto seen = named_seen_.find(name);
        if (seen == named_seen_.end()) {
            named_changes_.push_back({frame_, name, std::nullopt, value, by});
        } else if (seen->second != value) {
            named_changes_.push_back({frame_, name, seen->second, value, by});
        }
    }
    for (const auto& [name, value] : named_seen_) {
        if (!now.contains(name)) {
            named_changes_.push_back({frame_, name, value, std::nullopt, by});
        }
    }
    // Becomes the snapshot for the next comparison, so each change is logged once.
    named_seen_ = std::move(now);
}

}  // namespace bench
