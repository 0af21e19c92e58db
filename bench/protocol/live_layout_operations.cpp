/*
 * Serves the layout editor's requests and the window backgrounds. A request name finds its
 * function in one table; the function checks the body's keys, reads the fields through the helpers
 * here, calls the panel, and then reads the panel's state afresh for the answer. Helpers refuse by
 * throwing, and since arguments are evaluated before a call, a badly formed field stops the
 * request before the panel method runs. Backgrounds take a separate path that only reads the
 * panel's session and returns PNG bytes.
 */
#include "live_layout_operations.h"

#include "bench_error.h"
#include "panel_picture.h"
#include "png_encoder.h"

#include <charconv>

namespace bench {

using json = nlohmann::json;

namespace {

[[noreturn]] void refuse(const std::string& message)
{
    throw bench_error(message);  // the protocol answers 400 with it
}

// Refuses at the first key not listed, so a misspelt optional field such as "widht" is reported
// instead of being taken for absent. An empty list accepts only an empty object.
void only_keys(const json& body, std::initializer_list<const char*> keys)
{
    if (!body.is_object()) {
        refuse("/: expected a JSON object");
    }
    for (const auto& item : body.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; })) {
            std::string list;
            for (const char* key : keys) {
                list += (list.empty() ? "" : ", ") + std::string(key);
            }
            refuse("/" + item.key() + ": unknown key: expected only " + (list.empty() ? "no keys" : list));
        }
    }
}

// An absent optional field comes back as "". A field that is present but empty is refused, so
// callers can read "" as "not given".
std::string text_of(const json& body, const char* key, bool required = true)
{
    if (!body.contains(key)) {
        if (required) {
            refuse(std::string("/") + key + ": missing");
        }
        return "";
    }
    const json& value = body[key];
    if (!value.is_string() || value.get<std::string>().empty() || value.get<std::string>().size() > 400) {
        // The replace handler keeps dump from throwing on bytes that are not UTF-8, so the refusal
        // itself can still be written.
        refuse(std::string("/") + key + ": expected a non-empty string of at most 400 bytes, got " +
               value.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 100));
    }
    return value.get<std::string>();
}

// For an optional field, null means the same as leaving it out. For a required one, null goes on
// to the type check and is refused there, so a required call never returns an empty optional.
std::optional<int> number_of(const json& body, const char* key, bool required = true)
{
    if (!body.contains(key) || (!required && body[key].is_null())) {
        if (required) {
            refuse(std::string("/") + key + ": missing");
        }
        return std::nullopt;
    }
    const json& value = body[key];
    // 12.0 is refused too: the parser stores it as a floating-point number.
    if (!value.is_number_integer() || value.get<int64_t>() < -1000000 || value.get<int64_t>() > 1000000) {
        refuse(std::string("/") + key + ": expected a whole number of window pixels, got " + value.dump());
    }
    return static_cast<int>(value.get<int64_t>());
}

json with_layout(live_panel& panel)
{
    json state = panel.state();
    state["layout"] = panel.layout_state();
    return state;
}

// The panel file's bytes one to a character (U+0000 to U+00FF), so that a
// file in any encoding reaches the page's "save as" unchanged.
std::string bytes_as_code_points(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // Bytes from 0x80 up become two UTF-8 bytes, the top two bits in the first and the low
            // six in the second: 0xE9 gives 0xC3 0xA9, which is U+00E9. The result is valid UTF-8
            // whatever the input, as the JSON writer needs.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

json show_layout_operation(live_panel& panel, const json& body)
{
    only_keys(body, {});
    return with_layout(panel);
}

json layout_move_operation(live_panel& panel, const json& body)
{
    only_keys(body, {"window", "key", "to_window", "x", "y", "width", "height"});
    // The dereferences hold because a required number is either returned or refused. An absent
    // "to_window" is passed on as "".
    panel.move_gauge(text_of(body, "window"), text_of(body, "key"), text_of(body, "to_window", false),
                     *number_of(body, "x"), *number_of(body, "y"), *number_of(body, "width"),
                     *number_of(body, "height"));
    return with_layout(panel);
}

json layout_add_operation(live_panel& panel, const json& body)
{
    only_keys(body, {"window", "module", "x", "y", "width", "height"});
    // Width and height may be left out; the empty optionals go to add_gauge as they are.
    panel.add_gauge(text_of(body, "window"), text_of(body, "module"), *number_of(body, "x"),
                    *number_of(body, "y"), number_of(body, "width", false), number_of(body, "height", false));
    return with_layout(panel);
}

json layout_remove_operation(live_panel& panel, const json& body)
{
    only_keys(body, {"window", "key"});
    panel.remove_gauge(text_of(body, "window"), text_of(body, "key"));
    return with_layout(panel);
}

json layout_save_operation(live_panel& panel, const json& body)
{
    only_keys(body, {});
    // Saved first, so the state in the answer is the one after saving.
    json saved = panel.save_layout();
    json state = with_layout(panel);
    state["saved"] = saved;
    return state;
}

json layout_text_operation(live_panel& panel, const json& body)
{
    only_keys(body, {});
    return json{{"bytes", bytes_as_code_points(panel.layout_bytes())}};
}

}  // namespace

std::string window_background_png(const live_panel& panel, const std::string& index)
{
    const auto& windows = panel.session().layout().windows;
    size_t window = 0;
    // The number must use up the whole text: "3x" stops early, "-1" does not parse as unsigned,
    // and a number too big for size_t gives an error.
    auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), window);
    if (index.empty() || error != std::errc() || end != index.data() + index.size() || window >= windows.size()) {
        throw bench_error("/api/background/" + index.substr(0, 20) + ": expected a window number from 0 to " +
                                      std::to_string(windows.size() - 1));
    }
    std::optional<render::picture> base = session_window_background(panel.session(), window);
    if (!base) {
        throw bench_error("/api/background/" + index + ": " + windows[window].section + " has no background");
    }
    return encode_png(*base);
}

const std::map<std::string, layout_operation>& layout_operations()
{
    // Built on the first call and kept until the program ends, so a caller may hold a pointer to
    // an entry.
    static const std::map<std::string, layout_operation> table = {
        {"layout", show_layout_operation},
        {"layout_move", layout_move_operation},
        {"layout_add", layout_add_operation},
        {"layout_remove", layout_remove_operation},
        {"layout_save", layout_save_operation},
        {"layout_text", layout_text_operation},
    };
    return table;
}

}  // namespace bench
