/*
 * Edits a panel.cfg from command line options: each option is split and checked here, then applied
 * to the text held in memory. Each edit is reported as soon as it is made, before anything is
 * saved. The single save comes after all the edits, so an option refused with a bench_error leaves
 * it unreached and none of the command's edits are saved. If the text reports no edit, the save is
 * skipped too.
 */
#include "layout_command.h"

#include "bench_error.h"
#include "input_limits.h"
#include "message_text.h"
#include "panel_cfg_text.h"
#include "text_file.h"

#include <charconv>
#include <cstdio>

namespace bench {
namespace {

// "Window00/gauge03" -> {"Window00", "gauge03"}.
std::pair<std::string, std::string> section_and_rest(const std::string& text, const std::string& option,
                                                     const std::string& form)
{
    // Splits at the first slash, so any later ones stay in the second part. Both parts must be
    // non-empty: "/gauge03" and "Window00/" are refused.
    size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) {
        throw bench_error(option + ": expected " + form + ", got '" + message_excerpt(text) + "'");
    }
    return {text.substr(0, slash), text.substr(slash + 1)};
}

// Reads a place of two or four numbers. "10,20" leaves width and height unset, while
// "10,20,200,200" sets both.
cfg_place place_of(const std::string& text, const std::string& option)
{
    std::vector<int> numbers;
    size_t start = 0;
    // Five rather than four, so that a surplus number is read and the count check below refuses
    // it, instead of it being silently ignored.
    while (numbers.size() < 5) {
        size_t comma = text.find(',', start);
        std::string_view piece = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                 : comma - start);
        int value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The first two numbers are positions and may be negative; those after them are sizes and
        // must be at least 1.
        bool size = numbers.size() >= 2;
        // from_chars stops at the first character it cannot use, so the end is compared too:
        // "10px" is refused, not read as 10. An empty piece, as after the last comma of "10,20,",
        // is refused as well, and so is a number too large for an int.
        if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() ||
            (size ? value <= 0 || value > limits::picture_side : value < -limits::position || value > limits::position)) {
            throw bench_error(option + ": expected x,y or x,y,w,h in whole numbers (x and y from -" +
                              std::to_string(limits::position) + " to " + std::to_string(limits::position) +
                              ", w and h from 1 to " + std::to_string(limits::picture_side) + "), got '" +
                              message_excerpt(text) + "'");
        }
        numbers.push_back(value);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // One, three or five numbers get here with each of them in range.
    if (numbers.size() != 2 && numbers.size() != 4) {
        throw bench_error(option + ": expected x,y or x,y,w,h, got '" + message_excerpt(text) + "'");
    }
    cfg_place place{.x = numbers[0], .y = numbers[1]};
    if (numbers.size() == 4) {
        place.width = numbers[2];
        place.height = numbers[3];
    }
    return place;
}

// Written in the form place_of reads, with a size left out when the place has none.
std::string place_text(const cfg_place& place)
{
    std::string text = std::to_string(place.x) + "," + std::to_string(place.y);
    if (place.width) {
        text += "," + std::to_string(*place.width);
    }
    if (place.height) {
        text += "," + std::to_string(*place.height);
    }
    return text;
}

}  // namespace

int layout_command(const layout_options& options)
{
    std::string opened = read_text_file(options.panel, "panel file", limits::panel_file_bytes);
    panel_cfg_text text(opened, options.panel);
    // Moves first, then removals, then additions: a gauge numbered by --add
    // is never one a --move or --remove of the same command meant.
    for (const std::vector<std::string>& move : options.moves) {
        // at() throws when an option came with fewer than two values, where [] would read past the
        // end.
        auto [section, key] = section_and_rest(move.at(0), "--move", "WINDOW/gaugeNN");
        cfg_place place = place_of(move.at(1), "--move " + move.at(0));
        // Read before set_place, since the report shows the old place beside the new one.
        cfg_place before = text.place(section, key);
        text.set_place(section, key, place);
        std::printf("%s/%s: %s -> %s\n", section.c_str(), key.c_str(), place_text(before).c_str(),
                    place_text(place).c_str());
    }
    for (const std::string& remove : options.removes) {
        auto [section, key] = section_and_rest(remove, "--remove", "WINDOW/gaugeNN");
        text.remove_gauge(section, key);
        std::printf("%s/%s: removed\n", section.c_str(), key.c_str());
    }
    for (const std::vector<std::string>& add : options.adds) {
        auto [section, gauge] = section_and_rest(add.at(0), "--add", "WINDOW/module!gauge");
        cfg_place place = place_of(add.at(1), "--add " + add.at(0));
        // The key comes from the text, not from the option, so the report is where the user learns
        // which gauge number was given.
        std::string key = text.add_gauge(section, gauge, place);
        std::printf("%s/%s: added, %s at %s\n", section.c_str(), key.c_str(), message_excerpt(gauge).c_str(),
                    place_text(place).c_str());
    }
    if (!text.edited()) {
        std::printf("%s: nothing changed, not written\n", options.panel.c_str());
        return 0;
    }
    // Takes the text as it was read as well as the edited one, so opened must stay unchanged until
    // here.
    save_panel_cfg(options.panel, opened, text.text());
    std::printf("%s: saved (the previous file is %s.bak)\n", options.panel.c_str(), options.panel.c_str());
    return 0;
}

}  // namespace bench
