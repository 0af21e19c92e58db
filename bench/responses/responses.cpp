/*
 * Turns a JSON text into checked response rules, or throws bench_error naming the file, the JSON
 * path and what was expected there. Built-in text and files both go through parse_responses, so
 * they meet the same checks. The reader works strictly: unknown keys, missing values and names
 * outside the catalogue end the reading at the first one found, and no partial rule set is
 * returned. The responder relies on what is checked here, such as a positive rate and a range with
 * a finite, positive span.
 */
#include "responses.h"

#include "bench_error.h"
#include "default_responses.h"
#include "host_catalogue.h"
#include "input_limits.h"
#include "json_limits.h"
#include "message_text.h"
#include "text_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace bench {
namespace {

using json = nlohmann::json;

// Every rule runs at every cycle or event: a file of thousands is a slip.
constexpr size_t max_rules = 256;
// 1 MiB, handed to read_text_file as the limit for a responses file; the built-in text doesn't
// pass through it.
constexpr size_t max_file_bytes = 1 << 20;

// One reader serves one text; it holds just the label that starts each error message and becomes
// the label of the result.
class responses_reader {
public:
    explicit responses_reader(std::string file_label) : file_(std::move(file_label)) {}

    responses read(std::string_view text)
    {
        // Depth and string length are checked on the raw text, before the parser builds a document
        // from it.
        check_json_limits(text, file_, {limits::json_depth, limits::json_string_bytes});
        json document;
        try {
            document = json::parse(text.begin(), text.end(), nullptr, true, true);
        } catch (const json::exception& error) {
            throw bench_error(file_ + ": expected a JSON responses file: " + message_excerpt(error.what(), 200));
        }
        expect_keys(document, "", {"rules"});
        responses result;
        result.label = file_;
        const json& rules = member(document, "", "rules");
        if (!rules.is_array()) {
            fail("/rules", "an array of rules", &rules);
        }
        if (rules.size() > max_rules) {
            fail("/rules", "at most " + std::to_string(max_rules) + " rules, got " + std::to_string(rules.size()));
        }
        // The order of the file is kept, and the responder applies the rules in that order: when
        // two rules answer one event on the same variable, the second starts from what the first
        // left.
        for (size_t i = 0; i < rules.size(); ++i) {
            result.rules.push_back(rule(rules[i], "/rules/" + std::to_string(i)));
        }
        return result;
    }

private:
    // Never returns, which is why callers can end on it without giving a value. `got` is dumped
    // with invalid UTF-8 replaced, since a strict dump would throw an exception of its own in
    // place of this message.
    [[noreturn]] void fail(const std::string& path, const std::string& expected, const json* got = nullptr) const
    {
        std::string message = file_ + ": " + (path.empty() ? "/" : path) + ": expected " + expected;
        if (got != nullptr) {
            message += ", got " + message_excerpt(got->dump(-1, ' ', false, json::error_handler_t::replace));
        }
        throw bench_error(message);
    }

    // Also checks that the value is an object, so callers may look up members right after it. It
    // refuses extra keys but doesn't ask for missing ones; that is left to member.
    void expect_keys(const json& value, const std::string& path, const std::vector<std::string>& keys) const
    {
        if (!value.is_object()) {
            fail(path, "an object", &value);
        }
        for (const auto& item : value.items()) {
            if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
                std::string known;
                for (const std::string& key : keys) {
                    known += (known.empty() ? "" : ", ") + key;
                }
                fail(path + "/" + message_excerpt(item.key()),
                     "only the keys " + known + " here" + host_catalogue::did_you_mean(item.key(), keys));
            }
        }
    }

    const json& member(const json& object, const std::string& path, const char* key) const
    {
        // On a const object, operator[] has no defined result for a missing key, so the test must
        // come first.
        if (!object.contains(key)) {
            fail(path + "/" + key, "a value (it is missing)");
        }
        return object[key];
    }

    double number(const json& value, const std::string& path) const
    {
        if (!value.is_number()) {
            fail(path, "a number", &value);
        }
        return value.get<double>();
    }

    // `what` is the whole expected text, since a wrap or clamp range and a toggle's two values
    // need different wording. The order of the two numbers is left to the caller.
    std::pair<double, double> pair(const json& value, const std::string& path, const std::string& what) const
    {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
            fail(path, what, &value);
        }
        return {value[0].get<double>(), value[1].get<double>()};
    }

    // A token must be in the catalogue as well: unlike event, this takes no bare number the
    // catalogue doesn't know.
    int32_t variable(const json& value, const std::string& path) const
    {
        if (!value.is_string()) {
            fail(path, "a host variable's name (or token) as a string", &value);
        }
        const std::string& text = value.get_ref<const std::string&>();
        if (const host_catalogue::host_variable* known = host_catalogue::variable_by_name_or_token(text)) {
            return known->token;
        }
        std::vector<std::string> names;
        for (const host_catalogue::host_variable& known : host_catalogue::host_variables()) {
            names.push_back(known.name);
        }
        fail(path, "a host variable of the catalogue by name, got \"" + message_excerpt(text) + "\"" +
                       host_catalogue::did_you_mean(text, names));
    }

    // Names are tried first, then a plain decimal number, which may be one the catalogue doesn't
    // list.
    uint32_t event(const json& value, const std::string& path) const
    {
        if (!value.is_string()) {
            fail(path, "a key event's name (or number) as a string", &value);
        }
        const std::string& text = value.get_ref<const std::string&>();
        if (const host_catalogue::key_event* known = host_catalogue::key_event_by_name(text)) {
            return known->event;
        }
        uint32_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be the number: "12x" stops before its end, "-5" and "4294967296"
        // don't fit a uint32_t, and 0 is refused.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && number != 0) {
            return number;
        }
        std::vector<std::string> names;
        for (const host_catalogue::key_event& known : host_catalogue::key_events()) {
            names.push_back(known.name);
        }
        fail(path, "a key event of the catalogue by name, got \"" + message_excerpt(text) + "\"" +
                       host_catalogue::did_you_mean(text, names));
    }

    // The kind comes from the first of "move", "step", "toggle" and "set" that is present, and
    // expect_keys then refuses the keys of the other kinds. A rule with both "step" and "toggle"
    // is therefore an error, not a silent choice.
    response_rule rule(const json& entry, const std::string& path) const
    {
        if (!entry.is_object()) {
            fail(path, "a rule (an object)", &entry);
        }
        response_rule rule;
        // Where the rule stands, such as "my.json: /rules/3" for the fourth one.
        rule.where = file_ + ": " + path;
        if (entry.contains("move")) {
            expect_keys(entry, path, {"move", "toward", "rate"});
            rule.kind = response_kind::move;
            rule.variable = variable(entry["move"], path + "/move");
            rule.toward = variable(member(entry, path, "toward"), path + "/toward");
            rule.amount = number(member(entry, path, "rate"), path + "/rate");
            // moved_value clamps between -rate * seconds and rate * seconds; a negative rate would
            // turn those bounds around, and 0 would never move the variable.
            if (!(rule.amount > 0)) {
                fail(path + "/rate", "units a second, above 0", &entry["rate"]);
            }
            return rule;
        }
        if (!entry.contains("on")) {
            fail(path, "a rule that answers a key event (\"on\" with \"step\", \"toggle\" or \"set\") or moves a "
                       "variable (\"move\", \"toward\", \"rate\")");
        }
        rule.event = event(entry["on"], path + "/on");
        if (entry.contains("step")) {
            expect_keys(entry, path, {"on", "step", "by", "wrap", "clamp"});
            rule.kind = response_kind::step;
            rule.variable = variable(entry["step"], path + "/step");
            rule.amount = number(member(entry, path, "by"), path + "/by");
            // Equal means both or neither, and a step needs exactly one of them.
            if (entry.contains("wrap") == entry.contains("clamp")) {
                fail(path, "one range: \"wrap\": [low, high] (high comes round to low) or \"clamp\": [low, high]");
            }
            rule.wraps = entry.contains("wrap");
            rule.clamps = !rule.wraps;
            const std::string key = rule.wraps ? "wrap" : "clamp";
            std::tie(rule.first, rule.second) =
                pair(entry[key], path + "/" + key, "a range [low, high] of two numbers, low below high");
            // low must be below high, as the wrap divides by the span. The span must also be
            // finite: from -1e308 to 1e308 it overflows to infinity, and fmod by infinity would
            // never bring a value round.
            if (!(rule.first < rule.second) || !std::isfinite(rule.second - rule.first)) {
                fail(path + "/" + key, "a range [low, high] of two numbers, low below high", &entry[key]);
            }
            return rule;
        }
        if (entry.contains("toggle")) {
            expect_keys(entry, path, {"on", "toggle", "between"});
            rule.kind = response_kind::toggle;
            rule.variable = variable(entry["toggle"], path + "/toggle");
            // No order is asked for here: [16383, 0] is valid, and the first value is the one that
            // any unknown position goes to.
            std::tie(rule.first, rule.second) =
                pair(member(entry, path, "between"), path + "/between", "two values [a, b] to toggle between");
            return rule;
        }
        if (entry.contains("set")) {
            expect_keys(entry, path, {"on", "set", "to"});
            rule.kind = response_kind::set;
            rule.variable = variable(entry["set"], path + "/set");
            rule.amount = number(member(entry, path, "to"), path + "/to");
            return rule;
        }
        // A key that fits no kind is named first, with a suggestion; a rule holding just "on"
        // passes this and gets the message below.
        expect_keys(entry, path, {"on", "step", "toggle", "set"});
        fail(path, "what the event does: \"step\", \"toggle\" or \"set\" a host variable");
    }

    std::string file_;
};

}  // namespace

responses parse_responses(std::string_view text, const std::string& file_label)
{
    return responses_reader(file_label).read(text);
}

responses read_responses_file(const std::string& path)
{
    return parse_responses(read_text_file(path, "responses file", max_file_bytes), path);
}

std::string_view default_responses_text()
{
    return default_responses_json;
}

// Parsed anew at each call. live_answers compares this label to tell whether the built-in rules
// are already in use.
responses default_responses()
{
    return parse_responses(default_responses_json, "built-in responses.json");
}

// No value means that no rules were chosen; a file that can't be parsed throws instead. "default"
// and "none" are taken as words, so a file of that name needs a path such as "./default".
std::optional<responses> responses_named(const std::string& choice)
{
    if (choice.empty() || choice == "none") {
        return std::nullopt;
    }
    if (choice == "default") {
        return default_responses();
    }
    return read_responses_file(choice);
}

}  // namespace bench
