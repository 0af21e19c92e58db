/*
 * Turns the live page's requests into calls on the panel and the results into answers. A POST body
 * passes a size check, a nesting check and the JSON parser, with a walker following along for
 * rules the parser lacks; then the function found by name checks the fields, calls the panel and
 * answers with its state. Refusals travel as exceptions carrying an HTTP status and a message that
 * starts with the place in the body or request. A frame's state and its changed pictures take
 * another path, packed together into one binary bundle.
 */
#include "live_protocol.h"

#include "bench_error.h"
#include "gauge_records.h"
#include "host_catalogue.h"
#include "input_limits.h"
#include "live_layout_operations.h"
#include "message_text.h"
#include "live_xray.h"
#include "live_protocol_responses.h"
#include "host_error.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

namespace bench {

using json = nlohmann::json;

namespace {

constexpr int deepest_body = limits::json_depth;
// A scenario's label: a file name, perhaps with its folder.
constexpr size_t longest_label = 1024;

// Being noreturn matters: host_value and service_id end in a call to this with no return after it.
[[noreturn]] void refuse(const std::string& message)
{
    throw protocol_error(400, message);
}

// Nesting counted outside strings, before the parser (which recurses) sees it.
void check_depth(const std::string& text, const std::string& what)
{
    // Counts containers open at once: {"a":[1]} reaches 2. A bracket inside a string does not
    // count, so text such as "[[[" cannot trip the limit.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest_body) {
                refuse(what + ": expected JSON nested at most " + std::to_string(deepest_body) + " deep");
            }
        } else if (c == ']' || c == '}') {
            // A stray closer can take the count below zero, which does no harm: the parser refuses
            // the text at that same closer.
            --depth;
        }
    }
}

// Follows the parser through a body, for what it does not check itself:
// a key given twice in one object (the parser keeps the last), strings
// longer than anyone types, and where in the body it stopped.
class body_walk {
public:
    explicit body_walk(const std::string& what) : what_(what) {}

    // Called by the parser at each event, in the order of the text. It returns true every time
    // because false would make the parser silently drop the value; a refusal is thrown instead.
    bool see(json::parse_event_t event, const json& parsed)
    {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            open_.push_back({event == json::parse_event_t::array_start});
            break;
        case json::parse_event_t::key: {
            place& here = open_.back();
            // Stored before the checks, so that path() in their messages already ends in this key.
            // It stays until the next key, and so also names the place of the value that follows.
            here.key = parsed.get<std::string>();
            check_length(here.key, "a key");
            if (!here.keys.insert(here.key).second) {
                refuse(path() + ": given twice in one object (expected each key once)");
            }
            break;
        }
        case json::parse_event_t::value:
            if (parsed.is_string()) {
                check_length(parsed.get_ref<const std::string&>(), "a string");
            }
            // Counted after the length check, so a string that is too long is reported at its own
            // index and not the next one.
            next_element();
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            // Closed before counting, because the finished container is itself one element of its
            // parent: in [[1],[2]] the outer index becomes 1 when the first inner array ends.
            open_.pop_back();
            next_element();
            break;
        }
        return true;
    }

    // Where the parser is, as a JSON path ("/variables/65", "/keyframes/3").
    std::string path() const
    {
        // One step for each open container: while 6 is read in {"k":[5,6]} this gives "/k/1". With
        // nothing open, the name of the whole body stands in.
        std::string text;
        for (const place& here : open_) {
            text += '/';
            text += here.array ? std::to_string(here.index) : message_excerpt(here.key);
        }
        return text.empty() ? what_ : text;
    }

private:
    struct place {
        bool array = false;
        size_t index = 0;
        std::string key;
        // Kept for each open object separately, so the same key may appear again in a nested or
        // neighbouring object.
        std::set<std::string> keys;
    };

    void next_element()
    {
        // Only arrays count. In an object the next key event moves the place on.
        if (!open_.empty() && open_.back().array) {
            ++open_.back().index;
        }
    }

    // A scenario's text is the one long string a request carries.
    void check_length(const std::string& text, const char* kind) const
    {
        // Exactly one open container that is an object means the top level, so a "scenario" key
        // deeper in the body gets no exemption. The exempt text is still bounded by the size limit
        // on the whole body.
        bool scenario_text = open_.size() == 1 && !open_.back().array && open_.back().key == "scenario";
        if (!scenario_text && text.size() > limits::json_string_bytes) {
            refuse(path() + ": expected " + kind + " of at most " + std::to_string(limits::json_string_bytes) +
                   " bytes, got " + std::to_string(text.size()));
        }
    }

    std::string what_;
    std::vector<place> open_;
};

// The root object is passed with an empty path, which gives "/" when the body is no object and
// "/name" for an unknown key. The first unknown key ends the request.
void expect_keys(const json& object, const std::string& path, std::initializer_list<const char*> keys)
{
    if (!object.is_object()) {
        refuse((path.empty() ? "/" : path) + ": expected a JSON object, got " + object.dump());
    }
    for (const auto& item : object.items()) {
        bool known = false;
        std::string list;
        for (const char* key : keys) {
            known = known || item.key() == key;
            list += (list.empty() ? "" : ", ") + std::string(key);
        }
        if (!known) {
            refuse(path + "/" + item.key() + ": unknown key: expected " + (list.empty() ? "no keys" : "only " + list));
        }
    }
}

const json& member(const json& object, const char* key)
{
    // Must come before the lookup: on a const object, [] with a missing key is undefined
    // behaviour.
    if (!object.contains(key)) {
        refuse(std::string("/") + key + ": missing");
    }
    return object[key];
}

std::string text_member(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_string() || value.get<std::string>().empty()) {
        refuse(std::string("/") + key + ": expected a non-empty string, got " + value.dump());
    }
    return value.get<std::string>();
}

// Both bounds are inclusive. Callers cast the result to a narrower type, so the bounds they pass
// must fit that type. A number written as 5.0 is refused, since the parser stores it as floating
// point.
int64_t whole_number(const json& value, const std::string& path, int64_t lowest, int64_t highest, const std::string& what)
{
    if (!value.is_number_integer() || value.get<int64_t>() < lowest || value.get<int64_t>() > highest) {
        refuse(path + ": expected " + what + ", got " + value.dump());
    }
    return value.get<int64_t>();
}

int32_t pixel_member(const json& object, const char* key)
{
    return static_cast<int32_t>(whole_number(member(object, key), std::string("/") + key, -1000000, 1000000,
                                             "a gauge pixel (a whole number)"));
}

// A host value: a number, or "nan", "inf", "-inf" for the values JSON cannot hold.
double host_value(const json& value, const std::string& path)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "nan") {
            return std::nan("");
        }
        if (text == "inf") {
            return INFINITY;
        }
        if (text == "-inf") {
            return -INFINITY;
        }
    }
    // Other strings, true, false, null and containers all end here.
    refuse(path + ": expected a number, or \"nan\", \"inf\" or \"-inf\", got " + value.dump());
}

// A host variable by its catalogue name ("vertical_speed") or its token ("65").
int32_t token_key(const std::string& key, const std::string& path)
{
    std::optional<int32_t> token = host_catalogue::token_of(key);
    // Token 0 is refused together with unknown names. The list of names is built only on this
    // path, for the suggestion in the message.
    if (!token || *token == 0) {
        std::vector<std::string> names;
        for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
            names.push_back(variable.name);
        }
        refuse(path + ": expected a host variable token (a whole number other than 0) or name as the key, got \"" +
               key + "\"" + host_catalogue::did_you_mean(key, names));
    }
    return *token;
}

int32_t service_id(const json& value)
{
    static const std::pair<const char*, int32_t> names[] = {
        {"install", PANEL_SERVICE_PRE_INSTALL}, {"initialise", PANEL_SERVICE_PRE_INITIALIZE},
        {"initialize", PANEL_SERVICE_PRE_INITIALIZE}, {"update", PANEL_SERVICE_PRE_UPDATE},
        {"draw", PANEL_SERVICE_PRE_DRAW}, {"kill", PANEL_SERVICE_PRE_KILL}};
    if (value.is_string()) {
        // Both spellings of "initialise" lead to the same id. A string that matches no name falls
        // through the number test to the refusal at the end.
        for (const auto& [name, id] : names) {
            if (value.get<std::string>() == name) {
                return id;
            }
        }
    }
    if (value.is_number_integer()) {
        return static_cast<int32_t>(whole_number(value, "/service", INT32_MIN, INT32_MAX, "a service id"));
    }
    refuse("/service: expected a service id (a whole number) or one of install, initialise, update, draw, kill, got " +
           value.dump());
}

// An empty result means that no gauge was named; a body that gives "" is refused by text_member,
// so the two cases do not mix.
std::string optional_gauge(const json& body)
{
    return body.contains("gauge") ? text_member(body, "gauge") : std::string();
}

protocol_answer json_answer(const json& value)
{
    return {value.dump(), "application/json"};
}

json state_with(live_panel& panel, const char* key, json value)
{
    // Read here, after the caller has already hovered or clicked, so the answer shows the panel as
    // that action left it.
    json state = panel.state();
    state[key] = std::move(value);
    return state;
}

json set_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"variables", "named"});
    // Both maps are filled and checked before the panel is touched, so a bad entry under "named"
    // also keeps the "variables" from being applied.
    std::map<int32_t, double> values;
    if (body.contains("variables")) {
        if (!body["variables"].is_object()) {
            refuse("/variables: expected an object of token: value, got " + body["variables"].dump());
        }
        for (const auto& [key, value] : body["variables"].items()) {
            // Entries are held by token, so a variable given both by name and by number ends up as
            // one entry: the key that sorts later wins, since the parsed object is walked in key
            // order.
            values[token_key(key, "/variables/" + key)] = host_value(value, "/variables/" + key);
        }
    }
    std::map<std::string, uint32_t> named;
    if (body.contains("named")) {
        const json& writes = body["named"];
        if (!writes.is_object()) {
            refuse("/named: expected an object of name: value, got " + writes.dump());
        }
        for (const auto& [name, value] : writes.items()) {
            // -1 and 4294967296 are refused here, where the cast alone would wrap them to
            // 4294967295 and 0.
            named[name] = static_cast<uint32_t>(
                whole_number(value, "/named/" + name, 0, 0xFFFFFFFFll, "a 32-bit unsigned whole number"));
        }
    }
    panel.set(values, named);
    return panel.state();
}

json cycle_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"count"});
    // One cycle when no count is given; the upper bound limits how much work a single request can
    // ask for.
    int count = body.contains("count")
                    ? static_cast<int>(whole_number(body["count"], "/count", 1, 100000,
                                                    "a number of update-and-draw cycles from 1 to 100000"))
                    : 1;
    panel.cycle(count);
    return panel.state();
}

json service_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"gauge", "service"});
    int32_t id = service_id(member(body, "service"));
    std::string gauge = optional_gauge(body);
    if (!gauge.empty()) {
        // The index is not used. The name is looked up ahead of the service call with "/gauge" as
        // its place for messages.
        panel.gauge_index(gauge, "/gauge");
    }
    panel.service(gauge, id);
    return panel.state();
}

json recreate_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"gauge"});
    panel.recreate(text_member(body, "gauge"));
    return panel.state();
}

json hover_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"gauge", "x", "y"});
    json hit = panel.hover(text_member(body, "gauge"), pixel_member(body, "x"), pixel_member(body, "y"));
    return state_with(panel, "hover", hit);
}

json click_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"gauge", "x", "y"});
    json click = panel.click(text_member(body, "gauge"), pixel_member(body, "x"), pixel_member(body, "y"));
    return state_with(panel, "click", click);
}

json sound_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"presence"});
    panel.set_sound(text_member(body, "presence"));
    return panel.state();
}

json restart_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"sound"});
    // Left empty when the body has no "sound", which lets restart tell "not given" from a chosen
    // value.
    std::optional<std::string> sound;
    if (body.contains("sound")) {
        sound = text_member(body, "sound");
    }
    panel.restart(sound);
    return panel.state();
}

json scenario_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"scenario", "label"});
    const json& flight = member(body, "scenario");
    std::string label = body.contains("label") ? text_member(body, "label") : "scenario";
    if (label.size() > longest_label) {
        refuse("/label: expected a name of at most " + std::to_string(longest_label) + " bytes, got " +
               std::to_string(label.size()));
    }
    // The scenario may come as text or as JSON. Text is passed on unchanged, while JSON is written
    // out again, so load_scenario receives text either way; the rewritten text has its keys sorted
    // and its spacing gone.
    panel.load_scenario(flight.is_string() ? flight.get<std::string>() : flight.dump(), label);
    return panel.state();
}

json unload_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {});
    panel.unload_scenario();
    return panel.state();
}

json seek_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"frame"});
    // -1 is let through as the lowest value. The range keeps the cast to int exact and says
    // nothing about how many frames the scenario has.
    panel.seek(static_cast<int>(whole_number(member(body, "frame"), "/frame", -1, 10000000, "a frame number")));
    return panel.state();
}

json play_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {"rate"});
    std::optional<double> rate;
    // An absent rate reaches play as an empty optional, but null counts as given and is refused.
    // Only the type is checked here, not the range.
    if (body.contains("rate")) {
        if (!body["rate"].is_number()) {
            refuse("/rate: expected frames per second, got " + body["rate"].dump());
        }
        rate = body["rate"].get<double>();
    }
    panel.play(rate);
    return panel.state();
}

json pause_operation(live_panel& panel, const json& body)
{
    expect_keys(body, "", {});
    panel.pause();
    return panel.state();
}

using operation = std::function<json(live_panel&, const json&)>;

// Each request by its name: POST /api/NAME.
const std::map<std::string, operation>& operations()
{
    // Built on the first call and kept until the program ends; handle_request holds a pointer to
    // an entry while it runs.
    static const std::map<std::string, operation> table = {
        {"set", set_operation},
        {"cycle", cycle_operation},
        {"service", service_operation},
        {"recreate", recreate_operation},
        {"hover", hover_operation},
        {"click", click_operation},
        {"sound", sound_operation},
        {"restart", restart_operation},
        {"scenario", scenario_operation},
        {"unload", unload_operation},
        {"seek", seek_operation},
        {"play", play_operation},
        {"responses", responses_operation},
        {"pause", pause_operation},
    };
    return table;
}

size_t picture_index(live_panel& panel, const std::string& name)
{
    return panel.gauge_index(name, "/api/picture");
}

}  // namespace

json parse_body(const std::string& text, const std::string& what)
{
    // The cheapest check comes first and also bounds the work of the two that follow, the nesting
    // scan and the parse.
    if (text.size() > largest_request_body) {
        refuse(what + ": expected at most " + std::to_string(largest_request_body) + " bytes");
    }
    check_depth(text, what);
    // Declared outside the try block because the range handler below asks it where the parser
    // stopped: {"rate":1e999} is reported at "/rate".
    body_walk walk(what);
    try {
        return json::parse(text, [&](int, json::parse_event_t event, json& parsed) { return walk.see(event, parsed); });
    } catch (const json::parse_error& error) {
        refuse(what + ": expected JSON: " + error.what());
    } catch (const json::out_of_range&) {
        // The parser's one range error: a number no 64-bit float holds.
        refuse(walk.path() + ": expected a number a 64-bit float can hold (within +-1.8e308)");
    }
}

// Dispatches one request. Reads are matched by name first; whatever is left is looked up in the
// two tables. An unknown name gives 404 before the method is looked at, so a GET of "click" gives
// 405, while a POST to "state" gives 404 because reads are in neither table.
protocol_answer handle_request(live_panel& panel, const std::string& method, const std::string& path,
                               const std::string& body, const std::multimap<std::string, std::string>& query)
{
    const std::string prefix = "/api/";
    if (path.rfind(prefix, 0) != 0) {
        throw protocol_error(404, path + ": no such page");
    }
    std::string name = path.substr(prefix.size());
    try {
        if (method == "GET") {
            if (name == "state") {
                return json_answer(panel.state());
            }
            if (name == "record") {
                return json_answer(panel.recording());
            }
            if (name.rfind("background/", 0) == 0) {
                return {window_background_png(panel, name.substr(11)), "image/png"};
            }
            // An empty answer means the name is not one of these requests, and matching goes on.
            if (auto answer = xray_request(panel, name, query)) {
                return {answer->body, "application/json"};
            }
            if (name.rfind("picture/", 0) == 0) {
                size_t index = picture_index(panel, name.substr(8));
                return {panel.picture_png(index), "image/png"};
            }
        }
        const operation* chosen = nullptr;
        // The general requests are searched first, so they would win over a layout request of the
        // same name. Both tables hold the same function type, which lets one pointer serve for
        // either.
        if (auto found = operations().find(name); found != operations().end()) {
            chosen = &found->second;
        } else if (auto editing = layout_operations().find(name); editing != layout_operations().end()) {
            chosen = &editing->second;
        }
        if (chosen == nullptr) {
            throw protocol_error(404, path + ": no such request (bench/README.md lists them)");
        }
        if (method != "POST") {
            throw protocol_error(405, path + ": expected POST with a JSON object");
        }
        // An empty body counts as {}, so requests without fields can be sent bare. One with a
        // required field is then refused as missing it.
        json request = parse_body(body.empty() ? "{}" : body, "the body of " + path);
        return json_answer((*chosen)(panel, request));
    } catch (const bench_error& error) {
        throw protocol_error(400, error.what());
    } catch (const standin::host_error& error) {
        // Errors from the simulated host are answered like the bench's own, as a 400 with their
        // text. Exceptions of unrelated types pass through to the caller.
        throw protocol_error(400, error.what());
    }
}

// Packs the panel's state and the pictures newer than `after` into one block: four bytes of
// length, that many bytes of JSON, then the PNG files end to end. The JSON's "pictures" list says
// where each one lies. With nothing newer the list is empty and the block ends after the JSON.
std::string frame_bundle(live_panel& panel, uint64_t after)
{
    json state = panel.state();
    json pictures = json::array();
    std::string images;
    for (size_t g = 0; g < panel.gauge_count(); ++g) {
        uint64_t version = panel.picture_version(g);
        // A picture whose version equals `after` is left out, so a caller passes the highest
        // version it already has.
        if (version <= after) {
            continue;
        }
        const std::string& png = panel.picture_png(g);
        // The offset is taken before the bytes are appended and counts from the end of the JSON:
        // pictures of 300 and 500 bytes get offsets 0 and 300. In the whole block a picture starts
        // at 4 + the JSON's length + its offset.
        pictures.push_back({{"gauge", g}, {"version", version}, {"offset", images.size()}, {"size", png.size()}});
        images += png;
    }
    state["pictures"] = pictures;
    // Written out only once the list is in place, since its final size goes in front of it.
    std::string text = state.dump();
    std::string bundle;
    bundle.reserve(4 + text.size() + images.size());
    uint32_t length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, whatever the machine's own byte order: a length of 600 (0x258) is
        // written as 58 02 00 00.
        bundle += static_cast<char>((length >> (8 * i)) & 0xff);
    }
    bundle += text;
    bundle += images;
    return bundle;
}

}  // namespace bench
