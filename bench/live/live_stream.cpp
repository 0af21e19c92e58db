/*
 * Builds the frames a page receives and works out the differences they carry. A frame_stream
 * remembers the state and pictures last sent; next_frame compares the panel with them, writes the
 * differences as JSON followed by pixels, and then takes the new state as its base. State
 * differences come from a recursive comparison of objects and arrays, picture differences from the
 * smallest box around the changed pixels. Each frame builds on the one before, so a page must
 * apply them in order without a gap, and each page needs a stream of its own.
 */
#include "live_stream.h"

#include "bench_error.h"
#include "png_encoder.h"

#include <algorithm>

namespace bench {

using json = nlohmann::json;

namespace {

// How far into an array's front a dropped run is looked for: the logs the
// state keeps are windows that slide by a few items a frame.
constexpr size_t longest_dropped_run = 512;

// The wrapper keeps a value that became null, {"=": null}, apart from a bare null, which means no
// change.
json replaced(const json& value)
{
    return json{{"=", value}};
}

json array_change(const json& before, const json& after)
{
    const size_t old_size = before.size();
    const size_t new_size = after.size();
    // A window that slid: some of its front dropped, the rest kept, more appended.
    for (size_t dropped = 1; dropped < old_size && dropped <= longest_dropped_run; ++dropped) {
        // Example: [1,2,3,4] becoming [3,4,5] fails with 1 dropped, then with 2 dropped keeps
        // [3,4] and gives {"<": 2, "+": [5]}.
        size_t kept = old_size - dropped;
        // std::equal takes no end for the second array, so the kept items must fit in it.
        if (kept > new_size) {
            continue;
        }
        if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(dropped), before.end(), after.begin())) {
            json change{{"<", dropped}};
            if (new_size > kept) {
                change["+"] = json(after.begin() + static_cast<std::ptrdiff_t>(kept), after.end());
            }
            return change;
        }
    }
    // The same items changed in place, some appended or some cut from the end.
    json change = json::object();
    json items = json::object();
    // Example: [1,2,3] becoming [1,5] gives {"[": {"1": {"=": 5}}, "#": 2}. Appending and cutting
    // exclude each other, as the array either grew or shrank.
    const size_t common = std::min(old_size, new_size);
    for (size_t i = 0; i < common; ++i) {
        json item = state_change(before[i], after[i]);
        if (!item.is_null()) {
            items[std::to_string(i)] = std::move(item);
        }
    }
    if (!items.empty()) {
        change["["] = std::move(items);
    }
    if (new_size > old_size) {
        change["+"] = json(after.begin() + static_cast<std::ptrdiff_t>(old_size), after.end());
    } else if (new_size < old_size) {
        change["#"] = new_size;
    }
    // Larger than the array itself (everything changed): the array.
    if (change.size() == 1 && change.contains("[") && change["["].size() == common && common == new_size) {
        // Holds only when the length is unchanged and no item stayed equal: [1,2] becoming [3,4]
        // is sent as {"=": [3,4]}.
        return replaced(after);
    }
    return change;
}

json object_change(const json& before, const json& after)
{
    json keys = json::object();
    json removed = json::array();
    for (const auto& [key, value] : after.items()) {
        auto old = before.find(key);
        // A new key is always wrapped as a full value, even when that value is null, since there
        // is no old one to compare with.
        if (old == before.end()) {
            keys[key] = replaced(value);
        } else {
            json change = state_change(*old, value);
            if (!change.is_null()) {
                keys[key] = std::move(change);
            }
        }
    }
    for (const auto& [key, value] : before.items()) {
        if (!after.contains(key)) {
            removed.push_back(key);
        }
    }
    json change = json::object();
    if (!keys.empty()) {
        change["{"] = std::move(keys);
    }
    if (!removed.empty()) {
        change["-"] = std::move(removed);
    }
    return change;
}

// Low byte first whatever the machine's own order: 300 goes out as 2C 01 00 00.
void put_u32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

struct box {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The smallest box holding every pixel that differs; empty when none does.
box changed_box(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int32_t width, int32_t height)
{
    // The edges start inside out, so the first differing row sets them all, and a bottom still at
    // -1 means that no row differed. Both pictures must hold width times height pixels, which
    // next_frame makes sure of.
    int32_t left = width, right = -1, top = height, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* a = before.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint32_t* b = after.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Besides saving time, this guarantees that the two scans below meet a differing pixel and
        // stop inside the row.
        if (std::equal(a, a + width, b)) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        int32_t first = 0;
        while (a[first] == b[first]) {
            ++first;
        }
        int32_t last = width - 1;
        while (a[last] == b[last]) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) {
        return {};
    }
    // Both edges are inclusive, hence the + 1: changes in columns 3 to 7 and rows 2 to 4 give {3,
    // 2, 5, 3}.
    return {left, top, right - left + 1, bottom - top + 1};
}

void append_rgba(std::string& out, const render::picture& picture, const box& area)
{
    size_t start = out.size();
    // Resized before the pointer is taken, since growing the string may move its bytes.
    out.resize(start + static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4);
    auto* at = reinterpret_cast<uint8_t*>(out.data() + start);
    for (int32_t y = area.y; y < area.y + area.height; ++y) {
        // Rows are a full picture width apart, however narrow the box is.
        const uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int32_t x = area.x; x < area.x + area.width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            *at++ = unpremultiplied((pixel >> 16) & 0xff, alpha);
            *at++ = unpremultiplied((pixel >> 8) & 0xff, alpha);
            *at++ = unpremultiplied(pixel & 0xff, alpha);
            *at++ = static_cast<uint8_t>(alpha);
        }
    }
}

}  // namespace

// Recurses through object_change and array_change, which call back here for each pair of old and
// new items. Because equal values leave at once, those two are only called when there is something
// to report. A change of type, such as an object becoming an array, is sent as the whole new
// value.
json state_change(const json& before, const json& after)
{
    if (before == after) {
        return nullptr;
    }
    if (before.is_object() && after.is_object()) {
        return object_change(before, after);
    }
    if (before.is_array() && after.is_array()) {
        return array_change(before, after);
    }
    return replaced(after);
}

// The inverse of state_change; before must be the very value the change was made from, since
// indexes and counts refer to it.
json apply_state_change(json before, const json& change)
{
    if (change.is_null()) {
        return before;
    }
    if (change.contains("=")) {
        return change["="];
    }
    if (change.contains("{") || change.contains("-")) {
        if (change.contains("-")) {
            for (const json& key : change["-"]) {
                before.erase(key.get<std::string>());
            }
        }
        if (change.contains("{")) {
            for (const auto& [key, item] : change["{"].items()) {
                // A key that is new has no old value, so null stands in; its change is a "=" and
                // ignores it.
                before[key] = apply_state_change(before.contains(key) ? before[key] : json(), item);
            }
        }
        return before;
    }
    // The front goes first, because the indexes and appended items that follow refer to the array
    // after the drop.
    if (change.contains("<")) {
        size_t dropped = std::min(change["<"].get<size_t>(), before.size());
        before.erase(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    if (change.contains("[")) {
        for (const auto& [index, item] : change["["].items()) {
            size_t at = std::stoul(index);
            before[at] = apply_state_change(before[at], item);
        }
    }
    if (change.contains("+")) {
        for (const json& item : change["+"]) {
            before.push_back(item);
        }
    }
    if (change.contains("#")) {
        before.erase(before.begin() + static_cast<std::ptrdiff_t>(change["#"].get<size_t>()), before.end());
    }
    return before;
}

std::string frame_stream::next_frame(const live_panel& panel)
{
    json state = panel.state();
    json message{{"serial", panel.serial()}, {"full", !sent_any_}};
    if (sent_any_) {
        message["changes"] = state_change(sent_state_, state);
    } else {
        message["state"] = state;
    }
    const size_t gauges = panel.gauge_count();
    // Indexes may now mean other gauges, so what was sent is forgotten and each picture goes out
    // whole again.
    if (pictures_.size() != gauges) {
        pictures_.assign(gauges, {});
    }
    json listed = json::array();
    std::string pixels;
    for (size_t g = 0; g < gauges; ++g) {
        uint64_t version = panel.picture_version(g);
        sent_picture& sent = pictures_[g];
        // Version 0 is never sent, which lets a 0 in the record mean that nothing was sent for
        // this gauge.
        if (version == 0 || (sent_any_ && version == sent.version)) {
            continue;
        }
        const render::picture& picture = panel.picture(g);
        // The box search and the pixel copy index by width and height alone, so a buffer of
        // another size would be read out of bounds.
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
            throw bench_error("a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                              " pixels cannot be sent");
        }
        box area{0, 0, picture.width, picture.height};
        // Only a picture of the same size can be compared pixel by pixel; otherwise the box stays
        // the whole picture.
        if (sent.version != 0 && sent.width == picture.width && sent.height == picture.height) {
            area = changed_box(sent.pixels, picture.pixels, picture.width, picture.height);
        }
        // Recorded even when no pixel differs, so that the same version is not compared again for
        // the next frame.
        sent.version = version;
        if (area.width == 0) {
            continue;  // drawn again, the same pixels
        }
        // The offset is taken before append_rgba adds to the pixels, so it marks this box's first
        // byte, counted from the start of the pixel data.
        listed.push_back({{"gauge", g},
                          {"version", version},
                          {"size", {picture.width, picture.height}},
                          {"box", {area.x, area.y, area.width, area.height}},
                          {"offset", pixels.size()}});
        append_rgba(pixels, picture, area);
        sent.width = picture.width;
        sent.height = picture.height;
        // The whole picture is kept though only a box was sent, as the page already has the rest.
        sent.pixels = picture.pixels;
    }
    message["pictures"] = std::move(listed);
    // Moved only now, after the comparison above has used the old state.
    sent_state_ = std::move(state);
    sent_any_ = true;
    serial_ = panel.serial();
    std::string text = message.dump();
    std::string frame;
    frame.reserve(8 + text.size() + pixels.size());
    // The first length counts the second one's 4 bytes but not its own: 100 bytes of JSON and 40
    // of pixels give 144, in a frame of 148 bytes.
    put_u32(frame, static_cast<uint32_t>(4 + text.size() + pixels.size()));
    put_u32(frame, static_cast<uint32_t>(text.size()));
    frame += text;
    frame += pixels;
    return frame;
}

}  // namespace bench
