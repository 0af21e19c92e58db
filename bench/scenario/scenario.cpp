/*
 * Turns a JSON text or a recorded flight into a scenario, and works out which values and frames
 * follow from it at a given time. For JSON, a scenario_reader checks the text's limits, parses it
 * and walks the keyframes, named writes and clicks; each section raises one shared latest time,
 * which becomes the duration unless the text gives one. A label that names a flight table goes to
 * recorded_flight instead, which leaves the tracks empty and keeps the table. values_at and tokens
 * merge both sources, so a caller need not know which kind it holds.
 */
#include "scenario.h"

#include "bench_error.h"
#include "default_files.h"
#include "input_limits.h"
#include "json_limits.h"
#include "message_text.h"
#include "host_catalogue.h"
#include "text_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace bench {
namespace {

using json = nlohmann::json;

// Times within this of a frame's time count as that frame's.
constexpr double time_tolerance = 1e-9;

// Reads one JSON text into one scenario. entry_times_ fills up during read() and is never cleared,
// so a reader serves a single read, as the temporary in parse_scenario does.
class scenario_reader {
public:
    explicit scenario_reader(const std::string& file_label) : file_(file_label) {}

    scenario read(std::string_view text)
    {
        // Comes before the parse, so that the depth and string limits are applied to the plain
        // text and not to a tree already built from it.
        check_json_limits(text, file_, {limits::json_depth, limits::json_string_bytes});
        json document;
        try {
            // After the range come no callback, exceptions on and comments ignored; the last is
            // what lets a scenario carry comments.
            document = json::parse(text.begin(), text.end(), nullptr, true, true);
        } catch (const json::exception& error) {
            throw bench_error(file_ + ": expected a JSON scenario: " + message_excerpt(error.what(), 200));
        }
        // Each section below is optional, so a misspelt key such as "keyframe" would go unnoticed
        // if the key set were not checked here.
        expect_object(document, "", {"rate", "duration", "keyframes", "named", "clicks", "responses"});
        scenario result;
        if (document.contains("responses")) {
            result.responses = this->text(document["responses"], "/responses");
        }
        if (document.contains("rate")) {
            result.rate = positive_number(document["rate"], "/rate", "a frame rate above 0 (frames per second)");
            if (result.rate > max_rate) {
                fail("/rate", "a frame rate of at most " + std::to_string(max_rate) + " frames per second",
                     &document["rate"]);
            }
        }
        // Raised by the three section readers in turn. With no entries at all it stays 0, which
        // frame_count turns into a single frame.
        double latest = 0;
        if (document.contains("keyframes")) {
            read_keyframes(expect_array(document["keyframes"], "/keyframes"), result, latest);
        }
        if (document.contains("named")) {
            read_named(expect_array(document["named"], "/named"), result, latest);
        }
        if (document.contains("clicks")) {
            read_clicks(expect_array(document["clicks"], "/clicks"), result, latest);
        }
        result.duration = latest;
        if (document.contains("duration")) {
            // A given duration wins even when it is shorter than the latest entry. Entries beyond
            // it stay in the scenario and are only described in late_entries, which check_scenario
            // later reports.
            result.duration = time_value(document["duration"], "/duration");
            // An entry after the end would never be played.
            for (const auto& [time, path] : entry_times_) {
                if (time > result.duration + time_tolerance) {
                    result.late_entries.push_back(file_ + ": " + path + "/time: " + json(time).dump() +
                                                  " s is after the scenario's end (duration " +
                                                  json(result.duration).dump() + " s)");
                }
            }
        }
        // Compared as a double, before frame_count narrows the product to int. The test is >=
        // because frame_count adds one for the frame at time 0: 10 s at 18 a second is a product
        // of 180 but 181 frames.
        if (result.duration * result.rate >= max_frames) {
            fail("/duration", "at most " + std::to_string(max_frames) + " frames at the given rate");
        }
        // Counts distinct tokens, since tracks is keyed by token: a variable given by name in one
        // keyframe and by number in another is one track.
        if (result.tracks.size() > max_tokens) {
            fail("/keyframes", "at most " + std::to_string(max_tokens) + " host variables, got " +
                                   std::to_string(result.tracks.size()));
        }
        return result;
    }

private:
    static constexpr int64_t max_frames = limits::scenario_frames;
    // Every token is interpolated at every frame.
    static constexpr size_t max_tokens = 256;
    static constexpr int max_rate = 1000;

    // A key as a JSON path shows it.
    static std::string path_key(const std::string& key) { return message_excerpt(key); }

    // `got` is passed only where showing the offending value helps. The replace handler makes dump
    // substitute invalid UTF-8; by default it would throw a json exception in the middle of
    // building this message.
    [[noreturn]] void fail(const std::string& path, const std::string& expected, const json* got = nullptr) const
    {
        std::string message = file_ + ": " + (path.empty() ? "/" : path) + ": expected " + expected;
        if (got != nullptr) {
            message += ", got " + message_excerpt(got->dump(-1, ' ', false, json::error_handler_t::replace));
        }
        throw bench_error(message);
    }

    // After this returns, the value is an object with no key outside the list. A listed key may
    // still be absent, which is for member() or contains() to find out.
    void expect_object(const json& value, const std::string& path, std::initializer_list<const char*> keys) const
    {
        if (!value.is_object()) {
            fail(path, "an object", &value);
        }
        for (const auto& item : value.items()) {
            const std::string& key = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return key == known; })) {
                std::string known_list;
                for (const char* known : keys) {
                    known_list += (known_list.empty() ? "" : ", ") + std::string(known);
                }
                fail(path + "/" + path_key(key), "only the keys " + known_list + " here");
            }
        }
    }

    // Hands the same reference back so that the check can wrap an argument. It points into the
    // document, which read() keeps alive while the sections are walked.
    const json& expect_array(const json& value, const std::string& path) const
    {
        if (!value.is_array()) {
            fail(path, "an array", &value);
        }
        return value;
    }

    // The contains test has to come first: on a const json object, operator[] with a missing key
    // is undefined behaviour, not an insertion.
    const json& member(const json& object, const std::string& path, const char* key) const
    {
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

    // A host variable's value: a number, or "nan", "inf", "-inf" for the
    // values JSON cannot hold (a module must take those from the host too).
    double host_value(const json& value, const std::string& path) const
    {
        if (value.is_string()) {
            const std::string& word = value.get_ref<const std::string&>();
            if (word == "nan") {
                return std::numeric_limits<double>::quiet_NaN();
            }
            if (word == "inf") {
                return std::numeric_limits<double>::infinity();
            }
            if (word == "-inf") {
                return -std::numeric_limits<double>::infinity();
            }
        }
        // A string other than the three words ends up here too and is refused as not a number. The
        // words match exactly, so "NaN" or "+inf" fails.
        if (!value.is_number()) {
            fail(path, "a number", &value);
        }
        return value.get<double>();
    }

    double positive_number(const json& value, const std::string& path, const std::string& what) const
    {
        double result = number(value, path);
        // Negating the comparison makes NaN fail along with 0 and negative numbers, because every
        // ordered comparison with NaN is false.
        if (!(result > 0)) {
            fail(path, what, &value);
        }
        return result;
    }

    double time_value(const json& value, const std::string& path) const
    {
        double result = number(value, path);
        if (!(result >= 0) || !std::isfinite(result)) {
            fail(path, "a time in seconds, 0 or more", &value);
        }
        return result;
    }

    // `previous` is both input and output: the caller starts it at 0 for a section and passes the
    // same variable for each entry, so times are compared only within their own section. Equal
    // times pass, which is what allows a step; 5 after 10 fails. The order kept here is what lets
    // track_value use a binary search.
    double ordered_time(const json& entry, const std::string& path, double& previous) const
    {
        double time = time_value(member(entry, path, "time"), path + "/time");
        if (time < previous) {
            fail(path + "/time", "a time not before the previous entry's (" + json(previous).dump() + ")",
                 &entry["time"]);
        }
        previous = time;
        return time;
    }

    std::string text(const json& value, const std::string& path) const
    {
        // The type test must stand first: get<std::string> on another type would throw a json
        // exception instead of the bench_error built here.
        if (!value.is_string() || value.get<std::string>().empty()) {
            fail(path, "a non-empty string", &value);
        }
        return value.get<std::string>();
    }

    // Tries the key as a decimal number first and as a catalogue name second. from_chars has to
    // use up the whole key, so "74" gives 74 and "-5" gives -5, while "74x", "0" and a number too
    // big for int32_t drop through to the name lookup and normally fail there.
    int32_t token(const std::string& key, const std::string& path) const
    {
        int32_t result = 0;
        auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), result);
        if (!key.empty() && error == std::errc() && end == key.data() + key.size() && result != 0) {
            return result;
        }
        if (const host_catalogue::host_variable* known = host_catalogue::variable_by_name(key)) {
            return known->token;
        }
        // A name the catalogue lacks reads as a malformed token, unless it is near a known name.
        fail(path, "a host variable token (a whole number other than 0) as the key, got \"" + message_excerpt(key) + "\"" +
                       host_catalogue::did_you_mean(key, variable_names()));
    }

    // Needed only when token() is about to fail, as the candidates for a suggestion, so it is
    // built on demand.
    static std::vector<std::string> variable_names()
    {
        std::vector<std::string> names;
        for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
            names.push_back(variable.name);
        }
        return names;
    }

    // 12.0 is refused because JSON reads it as a floating-point number. A whole number above the
    // int64_t range turns negative in the conversion and fails the lower bound. The upper bound
    // keeps the final cast to int32_t lossless.
    int32_t pixel(const json& value, const std::string& path) const
    {
        if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 100000) {
            fail(path, "a gauge pixel (a whole number, 0 or more)", &value);
        }
        return static_cast<int32_t>(value.get<int64_t>());
    }

    void read_keyframes(const json& keyframes, scenario& result, double& latest) const
    {
        double previous = 0;
        for (size_t i = 0; i < keyframes.size(); ++i) {
            const std::string path = "/keyframes/" + std::to_string(i);
            const json& keyframe = keyframes[i];
            expect_object(keyframe, path, {"time", "values", "note"});
            double time = ordered_time(keyframe, path, previous);
            const json& values = member(keyframe, path, "values");
            if (!values.is_object()) {
                fail(path + "/values", "an object of token: value", &values);
            }
            for (const auto& [key, value] : values.items()) {
                const std::string value_path = path + "/values/" + path_key(key);
                int32_t given = token(key, value_path);
                // The first use of a token creates its track. Keyframes arrive in time order, so
                // each track is sorted without a sort step. If one keyframe gives a variable both
                // by number and by name, both points land on the same track at the same time, and
                // the one read later counts.
                result.tracks[given].push_back({time, host_value(value, value_path)});
                // emplace leaves an existing entry alone, so this keeps the first place a token is
                // given, however many keyframes repeat it.
                result.token_where.emplace(given, file_ + ": " + value_path);
            }
            entry_times_.push_back({time, path});
            if (keyframe.contains("note")) {
                result.notes.push_back({time, text(keyframe["note"], path + "/note")});
            }
            latest = std::max(latest, time);
        }
    }

    void read_named(const json& writes, scenario& result, double& latest) const
    {
        double previous = 0;
        for (size_t i = 0; i < writes.size(); ++i) {
            const std::string path = "/named/" + std::to_string(i);
            const json& write = writes[i];
            expect_object(write, path, {"time", "name", "value"});
            double time = ordered_time(write, path, previous);
            std::string name = text(member(write, path, "name"), path + "/name");
            const json& value = member(write, path, "value");
            // Tested as a 64-bit number, so that 4294967296 is seen as too large; after the cast
            // to uint32_t it would have become 0.
            if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 0xFFFFFFFFll) {
                fail(path + "/value", "a 32-bit unsigned whole number", &value);
            }
            result.named_writes.push_back({time, name, static_cast<uint32_t>(value.get<int64_t>()), file_ + ": " + path});
            entry_times_.push_back({time, path});
            latest = std::max(latest, time);
        }
    }

    void read_clicks(const json& clicks, scenario& result, double& latest) const
    {
        double previous = 0;
        for (size_t i = 0; i < clicks.size(); ++i) {
            const std::string path = "/clicks/" + std::to_string(i);
            const json& click = clicks[i];
            expect_object(click, path, {"time", "gauge", "x", "y"});
            double time = ordered_time(click, path, previous);
            // Braced initialisers run left to right, so when several members are wrong the gauge
            // is reported before x, and x before y.
            result.clicks.push_back({time, text(member(click, path, "gauge"), path + "/gauge"),
                                     pixel(member(click, path, "x"), path + "/x"),
                                     pixel(member(click, path, "y"), path + "/y"), file_ + ": " + path});
            entry_times_.push_back({time, path});
            latest = std::max(latest, time);
        }
    }

    std::string file_;
    // Time and JSON path of each entry from all three sections, held until read() knows the
    // duration to compare them with. It is mutable because the section readers are const.
    mutable std::vector<std::pair<double, std::string>> entry_times_;
};

}  // namespace

// Needs the track in time order. With points (0 s, 0) and (10 s, 3000), a time of 4 s lies 0.4 of
// the way along the segment and gives 1200. Times before the first point or after the last one
// give that point's value.
double scenario::track_value(const std::vector<scenario_point>& track, double time)
{
    if (track.empty()) {
        return 0;
    }
    // The last point at or before `time` starts the segment; at a step (two
    // points at one time) that is the later point.
    auto after = std::upper_bound(track.begin(), track.end(), time,
                                  [](double t, const scenario_point& point) { return t < point.time; });
    // Here every point is later than `time`, so there is no earlier one to start from, and `after
    // - 1` would step in front of the track.
    if (after == track.begin()) {
        return track.front().value;
    }
    const scenario_point& from = *(after - 1);
    // An exact hit returns the point's own value. Past this test `to` is strictly later than
    // `from`, so the division below has a divisor above 0.
    if (after == track.end() || from.time == time) {
        return from.value;
    }
    const scenario_point& to = *after;
    // A value that is not finite is held until the next point: there is
    // nothing between it and a number to move through.
    if (!std::isfinite(from.value) || !std::isfinite(to.value)) {
        return from.value;
    }
    // std::lerp is exact at both ends and on a level stretch, and does not
    // overflow between values of opposite sign.
    return std::lerp(from.value, to.value, (time - from.time) / (to.time - from.time));
}

std::set<int32_t> scenario::tokens() const
{
    std::set<int32_t> result;
    for (const auto& [token, track] : tracks) {
        result.insert(token);
    }
    if (recorded) {
        result.insert(recorded->tokens().begin(), recorded->tokens().end());
    }
    return result;
}

std::map<int32_t, double> scenario::values_at(double time) const
{
    std::map<int32_t, double> values;
    if (recorded) {
        values = recorded->values_at(time);
    }
    // Tracks are written after the recorded values, so for a token present in both the track
    // decides.
    for (const auto& [token, track] : tracks) {
        values[token] = track_value(track, time);
    }
    return values;
}

int scenario::frame_count() const
{
    // 60 s at 18 a second gives 1080 + 1 = 1081 frames, numbered 0 to 1080. The tolerance goes in
    // before the floor, so a product that rounding left a hair below a whole number still gets its
    // last frame.
    return static_cast<int>(std::floor(duration * rate + time_tolerance)) + 1;
}

// At 18 frames a second an entry at 0.5 s falls on frame 9, and one at 0.51 s (9.18) waits for
// frame 10. Taking the tolerance off before the ceil keeps a product a hair above 9 on frame 9.
int scenario::frame_of(double time) const
{
    // An entry past the last frame never takes effect; clamp before the int.
    double frame = std::ceil(time * rate - time_tolerance);
    return static_cast<int>(std::clamp(frame, 0.0, static_cast<double>(limits::scenario_frames)));
}

namespace {

// Only the duration, the token origins and the table itself are filled in. The rate stays at the
// class default, and the frame limit is checked against that.
scenario recorded_flight(std::shared_ptr<flight_table> table)
{
    scenario result;
    result.duration = table->duration();
    result.token_where = table->token_where();
    if (result.duration * result.rate >= limits::scenario_frames) {
        throw bench_error(table->label() + ": the recorded flight lasts " + json(result.duration).dump() +
                          " s: expected fewer than " + std::to_string(limits::scenario_frames) + " frames at " +
                          std::to_string(static_cast<int>(result.rate)) + " a second (at most " +
                          std::to_string(static_cast<int>(limits::scenario_frames / result.rate)) + " s)");
    }
    // Moved last, because the lines above still read through `table`.
    result.recorded = std::move(table);
    return result;
}

}  // namespace

scenario parse_scenario(std::string_view text, const std::string& file_label)
{
    // The label alone picks the format; the text itself is not examined.
    if (is_flight_table_name(file_label)) {
        return recorded_flight(flight_table::from_text(std::string(text), file_label));
    }
    return scenario_reader(file_label).read(text);
}

scenario read_scenario_file(const std::string& path)
{
    // Asked here as well as in parse_scenario, so that a flight table is opened by its path and
    // does not pass through read_text_file with the scenario size limit.
    if (is_flight_table_name(path)) {
        return recorded_flight(flight_table::open_file(path));
    }
    scenario result = parse_scenario(read_text_file(path, "scenario", limits::scenario_file_bytes), path);
    // Empty means that none was named, and the two words are settings, not files. Anything else is
    // joined to the scenario's folder: "r.json" in "flights/a.json" becomes "flights/r.json",
    // while an absolute path replaces the folder. parse_scenario has no folder to go by and leaves
    // the name as written.
    if (!result.responses.empty() && result.responses != "default" && result.responses != "none") {
        // A responses file named by a scenario lies beside it.
        result.responses = (std::filesystem::path(path).parent_path() / result.responses).string();
    }
    return result;
}

std::string_view default_scenario_text()
{
    return default_scenario_json;
}

scenario default_scenario()
{
    return parse_scenario(default_scenario_json, "built-in scenario.json");
}

}  // namespace bench
