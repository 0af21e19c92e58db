// `compare A B`: two report folders (or a report and a stored reference),
// gauge by gauge and frame by frame: the element values that differ, and the
// pictures whose pixels differ by more than a tolerance, with a page showing
// each such picture from both sides and where they differ.

#include "compare_command.h"

#include "bench_error.h"
#include "default_files.h"
#include "message_text.h"
#include "picture_files.h"
#include "picture_writer.h"
#include "png_encoder.h"
#include "output_files.h"
#include "report_folder.h"
#include "report_json.h"
#include "report_reading.h"
#include "text_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

namespace bench {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Pictures of differences written to the page at most; the rest are counted.
constexpr size_t pictures_shown = 200;
// Differences printed to the console at most; the page and compare.json list them without this
// limit.
constexpr size_t lines_printed = 40;

// Both fields stay 0 for identical pictures; largest can be above 0 while pixels is 0, when the
// differences lie within the tolerance.
struct pixel_difference {
    int64_t pixels = 0;  // pixels differing by more than the tolerance
    int largest = 0;     // the largest difference of a channel
};

// Compares four bytes per pixel and counts a pixel once however many of its channels differ. Alpha
// counts like the colour channels.
pixel_difference difference_of(const rgba_image& a, const rgba_image& b, int tolerance)
{
    // Pictures of different sizes are not compared pixel by pixel: the rectangle that covers both
    // counts as wholly different. For 100 x 50 against 80 x 60 that is 100 * 60 = 6000 pixels, by
    // 255 levels.
    if (a.width != b.width || a.height != b.height) {
        return {static_cast<int64_t>(std::max(a.width, b.width)) * std::max(a.height, b.height), 255};
    }
    pixel_difference result;
    for (size_t i = 0; i < a.bytes.size(); i += 4) {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c) {
            largest = std::max(largest, std::abs(int{a.bytes[i + c]} - int{b.bytes[i + c]}));
        }
        result.largest = std::max(result.largest, largest);
        // Strictly more than the tolerance: at tolerance 2 a difference of 2 passes and one of 3
        // counts.
        result.pixels += largest > tolerance ? 1 : 0;
    }
    return result;
}

// Premultiplied, for the encoder: a straight-alpha image.
render::picture premultiplied(const rgba_image& image)
{
    render::picture out{image.width, image.height, std::vector<uint32_t>(image.bytes.size() / 4)};
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint32_t alpha = image.bytes[4 * i + 3];
        // Adding 127 before dividing by 255 rounds to the nearest level: 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100. At alpha 255 the channel is unchanged, at alpha 0 it becomes
        // 0.
        auto channel = [&](size_t c) { return (uint32_t{image.bytes[4 * i + c]} * alpha + 127) / 255; };
        // Packed as 0xAARRGGBB, while the source bytes run red, green, blue, alpha.
        out.pixels[i] = alpha << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    return out;
}

// Where A and B differ beyond the tolerance, in magenta over A in grey.
render::picture difference_picture(const rgba_image& a, const rgba_image& b, int tolerance)
{
    // The result covers the larger width and the larger height, so an area that just one picture
    // has is shown too.
    const int width = std::max(a.width, b.width);
    const int height = std::max(a.height, b.height);
    render::picture out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xff000000)};
    // Null for a position outside the picture, which the loop below takes as a difference.
    auto pixel = [](const rgba_image& image, int x, int y) -> const uint8_t* {
        return x < image.width && y < image.height ? image.bytes.data() + (static_cast<size_t>(y) * image.width + x) * 4
                                                   : nullptr;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* pa = pixel(a, x, y);
            const uint8_t* pb = pixel(b, x, y);
            bool differs = pa == nullptr || pb == nullptr;
            // The test of `differs` comes first, so a null pa or pb is never read; the grey branch
            // too is reached only when both pixels exist.
            for (int c = 0; !differs && c < 4; ++c) {
                differs = std::abs(int{pa[c]} - int{pb[c]}) > tolerance;
            }
            uint32_t& target = out.pixels[static_cast<size_t>(y) * width + x];
            if (differs) {
                target = 0xffff00ff;
            } else {
                // The mean of the three channels, weighted by alpha and cut to a third, plus 16.
                // White opaque gives 765 * 255 / 2295 + 16 = 101 and a transparent pixel 16, so A
                // stays dark behind the magenta.
                const uint32_t grey = (uint32_t{pa[0]} + pa[1] + pa[2]) * pa[3] / (3 * 255 * 3) + 16;
                target = 0xff000000 | grey << 16 | grey << 8 | grey;
            }
        }
    }
    return out;
}

// Maps each frame number to its sample's index, in ascending frame order, which the comparison
// relies on to find the first differing frame. If a frame number occurs twice, emplace keeps the
// first sample. `what` names the report in the error.
std::map<int64_t, size_t> samples_by_frame(const json& samples, const std::string& what)
{
    std::map<int64_t, size_t> frames;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].is_object() || !samples[i].contains("frame") || !samples[i]["frame"].is_number_integer()) {
            throw bench_error(what + ": /samples/" + std::to_string(i) + ": expected a sample with its \"frame\"");
        }
        frames.emplace(samples[i]["frame"].get<int64_t>(), i);
    }
    return frames;
}

std::string time_text(const json& sample)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", sample.value("time", 0.0));
    return text;
}

// At most 80 bytes: a longer text is cut to 77 and given three dots. Invalid UTF-8 is replaced,
// since dump would otherwise throw on it.
std::string short_json(const json& value)
{
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// A value of a report as a person reads it: numbers in their shortest form,
// "nan" and the like as they are, anything else as short JSON.
std::string value_text(const json& value)
{
    if (value.is_number()) {
        return number_text(value.get<double>());
    }
    if (value.is_string()) {
        return message_excerpt(value.get<std::string>(), 40);
    }
    if (value.is_null()) {
        return "nothing";
    }
    return short_json(value);
}

// Shows the first eight values; a ninth or later one appears as ", ...". A value that is not an
// array is shown by itself.
std::string values_text(const json& values)
{
    if (!values.is_array()) {
        return value_text(values);
    }
    if (values.empty()) {
        return "none";
    }
    std::string text;
    for (size_t i = 0; i < values.size() && i < 8; ++i) {
        text += (i == 0 ? "" : ", ") + value_text(values[i]);
    }
    return values.size() > 8 ? text + ", ..." : text;
}

// What differs between two element entries of a sample ({"v": values,
// "t": text, "h": hidden}), in words: "value 1181.1 in A, 1200 in B".
std::string element_difference_text(const json& a, const json& b)
{
    // compare_gauge passes null for an element that one side lacks, so null reads as "no such
    // element" and anything else that is not an object as its JSON.
    if (!a.is_object() || !b.is_object()) {
        return (a.is_null() ? std::string("no such element") : short_json(a)) + " in A, " +
               (b.is_null() ? std::string("no such element") : short_json(b)) + " in B";
    }
    std::vector<std::string> parts;
    // A null to refer to when a key is missing. The lambdas return references, so it must outlive
    // their results, and the contains test is needed because operator[] on a const json requires
    // the key to exist.
    const json none;
    auto field = [&](const char* key) -> const json& { return a.contains(key) ? a[key] : none; };
    auto other = [&](const char* key) -> const json& { return b.contains(key) ? b[key] : none; };
    if (field("v") != other("v")) {
        // The singular is used just when both sides hold exactly one value.
        const bool one = field("v").is_array() && field("v").size() == 1 && other("v").is_array() && other("v").size() == 1;
        parts.push_back(std::string(one ? "value " : "values ") + values_text(field("v")) + " in A, " +
                        values_text(other("v")) + " in B");
    }
    if (field("t") != other("t")) {
        auto quoted = [](const json& text) {
            return text.is_string() ? "\"" + message_excerpt(text.get<std::string>(), 40) + "\"" : value_text(text);
        };
        parts.push_back("text " + quoted(field("t")) + " in A, " + quoted(other("t")) + " in B");
    }
    if (field("h") != other("h")) {
        // A missing "h" is null, which is not equal to true, so it reads as shown.
        auto shown = [](const json& hidden) { return hidden == true ? "hidden" : "shown"; };
        parts.push_back(std::string(shown(field("h"))) + " in A, " + shown(other("h")) + " in B");
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    // The entries may differ in a key other than v, t and h; then no part was added and both are
    // given whole.
    return text.empty() ? short_json(a) + " in A, " + short_json(b) + " in B" : text;
}

// "vertical_speed (65, ft/min)" for a token the report's inputs name.
std::string input_name(const json& inputs, const std::string& token)
{
    // Tokens are object keys in a sample's variables, hence text, but integers in the inputs list,
    // so the integer is turned into text to compare. Entries lacking a usable token or name are
    // passed over.
    if (inputs.is_array()) {
        for (const json& input : inputs) {
            if (input.is_object() && input.contains("token") && input["token"].is_number_integer() &&
                std::to_string(input["token"].get<int64_t>()) == token && input.contains("name") &&
                input["name"].is_string()) {
                std::string unit = input.contains("unit") && input["unit"].is_string()
                                       ? ", " + message_excerpt(input["unit"].get<std::string>(), 40)
                                       : "";
                return message_excerpt(input["name"].get<std::string>(), 60) + " (" + token + unit + ")";
            }
        }
    }
    // compare_inputs tests for the prefix "token " to see that no name was found, so the two must
    // change together.
    return "token " + message_excerpt(token, 20);
}

// Collects the differences between two opened reports and writes the pictures that show them. It
// holds references to the options and both readers, which must outlive it. run() is called once,
// and the accessors have their final values after it.
class comparison {
public:
    comparison(const compare_options& options, report_reader& a, report_reader& b, const fs::path& out)
        : options_(options), a_(a), b_(b), out_(out)
    {
        // Picture files are named after A's gauges, so A's names alone are made distinct here.
        std::vector<std::string> names;
        for (size_t g = 0; g < a_.gauge_count(); ++g) {
            names.push_back(a_.gauge_name(g));
        }
        picture_parts_ = distinct_file_name_parts(names);
    }

    // Differences are recorded in a fixed order: frames, inputs, gauges missing on one side, then
    // values and pictures by gauge and frame. The page's data and the console lines keep that
    // order.
    void run()
    {
        const std::map<int64_t, size_t> frames_a = samples_by_frame(a_.data()["samples"], options_.a);
        const std::map<int64_t, size_t> frames_b = samples_by_frame(b_.data()["samples"], options_.b);
        for (const auto& [frame, index] : frames_a) {
            if (!frames_b.contains(frame)) {
                note("frame", "frame " + std::to_string(frame) + " was sampled only in A");
            }
        }
        for (const auto& [frame, index] : frames_b) {
            if (!frames_a.contains(frame)) {
                note("frame", "frame " + std::to_string(frame) + " was sampled only in B");
            }
        }
        compare_inputs(frames_a, frames_b);
        // Gauges are matched by name, not by position, so a panel in another order still compares.
        // Where a name is repeated in B, emplace keeps its first gauge.
        std::map<std::string, size_t> gauges_b;
        for (size_t g = 0; g < b_.gauge_count(); ++g) {
            gauges_b.emplace(b_.gauge_name(g), g);
        }
        std::map<std::string, size_t> gauges_a;
        for (size_t g = 0; g < a_.gauge_count(); ++g) {
            gauges_a.emplace(a_.gauge_name(g), g);
            if (!gauges_b.contains(a_.gauge_name(g))) {
                note("gauge", a_.gauge_name(g) + " is only in A");
            }
        }
        for (size_t g = 0; g < b_.gauge_count(); ++g) {
            if (!gauges_a.contains(b_.gauge_name(g))) {
                note("gauge", b_.gauge_name(g) + " is only in B");
            }
        }
        // Gauge outside, frame inside: the limited number of shown pictures goes to A's earlier
        // gauges first. Gauges and frames without a counterpart were noted above and are skipped.
        for (size_t ga = 0; ga < a_.gauge_count(); ++ga) {
            auto found = gauges_b.find(a_.gauge_name(ga));
            if (found == gauges_b.end()) {
                continue;
            }
            for (const auto& [frame, sample_a] : frames_a) {
                auto other = frames_b.find(frame);
                if (other != frames_b.end()) {
                    compare_gauge(ga, found->second, sample_a, other->second);
                }
            }
        }
        // Comes after the last write to the writer and before compare_command completes the
        // folder.
        writer_.finish();
    }

    const json& differences() const { return differences_; }
    int64_t value_differences() const { return value_differences_; }
    int64_t picture_differences() const { return picture_differences_; }
    int64_t other_differences() const { return other_differences_; }
    int64_t input_differences() const { return input_differences_; }
    int64_t pictures_compared() const { return pictures_compared_; }

private:
    // Records a frame or gauge that one run lacks; the console summary counts these together as
    // "in one run only".
    void note(const std::string& kind, const std::string& text)
    {
        ++other_differences_;
        differences_.push_back({{"kind", kind}, {"text", text}});
    }

    // " (needle)": the kind A's report gives the element, if any.
    std::string element_kind(size_t gauge, size_t element) const
    {
        // Each level is checked before it is indexed, since the report is read from a file. An
        // element that A's list lacks gets no kind.
        const json& gauges = a_.data()["gauges"];
        if (!gauges.is_array() || gauge >= gauges.size() || !gauges[gauge].is_object() ||
            !gauges[gauge].contains("elements") || !gauges[gauge]["elements"].is_array() ||
            element >= gauges[gauge]["elements"].size() || !gauges[gauge]["elements"][element].is_object()) {
            return "";
        }
        const json& entry = gauges[gauge]["elements"][element];
        if (!entry.contains("kind") || !entry["kind"].is_string()) {
            return "";
        }
        return " (" + message_excerpt(entry["kind"].get<std::string>(), 40) + ")";
    }

    // The inputs the scenario set, compared once for each: the first frame
    // where they differ, and on how many frames.
    void compare_inputs(const std::map<int64_t, size_t>& frames_a, const std::map<int64_t, size_t>& frames_b)
    {
        // va and vb below may refer to this object, so it must live as long as the loop.
        const json empty = json::object();
        struct first_difference {
            int64_t frame = 0;
            std::string time;
            std::string a, b;
            int64_t frames = 0;
        };
        std::map<std::string, first_difference> differing;
        for (const auto& [frame, index_a] : frames_a) {
            auto found = frames_b.find(frame);
            if (found == frames_b.end()) {
                continue;
            }
            const json& sample_a = a_.data()["samples"][index_a];
            const json& sample_b = b_.data()["samples"][found->second];
            const json& va = sample_a.contains("variables") && sample_a["variables"].is_object() ? sample_a["variables"] : empty;
            const json& vb = sample_b.contains("variables") && sample_b["variables"].is_object() ? sample_b["variables"] : empty;
            // The union of both sides' tokens. A token set on one side leaves the other half null,
            // which value_text shows as "nothing".
            std::map<std::string, std::pair<json, json>> both;
            for (const auto& [token, value] : va.items()) {
                both[token].first = value;
            }
            for (const auto& [token, value] : vb.items()) {
                both[token].second = value;
            }
            for (const auto& [token, pair] : both) {
                if (pair.first == pair.second) {
                    continue;
                }
                // Frames come in ascending order, so the entry made on the first insertion holds
                // the earliest difference and later frames leave its values alone. Its count
                // starts at 0 because the increment below also runs for that first frame:
                // differences on 10, 11 and 12 give frame 10 and a count of 3.
                auto [entry, first] = differing.try_emplace(token);
                if (first) {
                    entry->second = {frame, time_text(sample_a), value_text(pair.first), value_text(pair.second), 0};
                }
                ++entry->second.frames;
            }
        }
        for (const auto& [token, difference] : differing) {
            const json& inputs = a_.data().contains("inputs") ? a_.data()["inputs"] : b_.data()["inputs"];
            std::string name = input_name(inputs, token);
            // A's inputs may exist without naming this token, so B's list is tried before settling
            // for the bare number.
            if (name.starts_with("token ")) {
                name = input_name(b_.data().contains("inputs") ? b_.data()["inputs"] : json(), token);
            }
            // Counts the input once, however many frames it differs on.
            ++input_differences_;
            differences_.push_back(
                {{"kind", "input"},
                 {"frame", difference.frame},
                 {"text", "input " + name + " differs from frame " + std::to_string(difference.frame) + " (" +
                              difference.time + "): " + difference.a + " in A, " + difference.b + " in B" +
                              (difference.frames > 1 ? ", on " + std::to_string(difference.frames) + " frames" : "")}});
        }
    }

    // Returns a shared empty array when the sample has no values for the gauge, so the reference
    // stays valid and the other side's elements are reported as missing here.
    static const json& element_values(const json& sample, size_t gauge)
    {
        static const json none = json::array();
        if (!sample.contains("values") || !sample["values"].is_array() || gauge >= sample["values"].size() ||
            !sample["values"][gauge].is_array()) {
            return none;
        }
        return sample["values"][gauge];
    }

    // Compares one gauge at one frame. ga and sample_a are indices into A, gb and sample_b into B;
    // they need not be equal.
    void compare_gauge(size_t ga, size_t gb, size_t sample_a, size_t sample_b)
    {
        const json& a = a_.data()["samples"][sample_a];
        const json& b = b_.data()["samples"][sample_b];
        const std::string& name = a_.gauge_name(ga);
        const std::string where = name + " at frame " + std::to_string(a.value("frame", 0)) + " (" + time_text(a) + ")";
        const json& values_a = element_values(a, ga);
        const json& values_b = element_values(b, gb);
        // Runs to the longer list, so elements added or dropped at the end are reported as well.
        for (size_t e = 0; e < std::max(values_a.size(), values_b.size()); ++e) {
            const json& va = e < values_a.size() ? values_a[e] : json();
            const json& vb = e < values_b.size() ? values_b[e] : json();
            // An exact comparison: the tolerance applies to pictures, not to element values.
            if (va != vb) {
                ++value_differences_;
                differences_.push_back({{"kind", "values"},
                                        {"gauge", name},
                                        {"frame", a.value("frame", 0)},
                                        {"text", where + ", element " + std::to_string(e) + element_kind(ga, e) +
                                                     ": " + element_difference_text(va, vb)}});
            }
        }

        // Samples share pictures: each pair of pictures is compared once.
        const auto pair = std::make_pair(a["gauges"].at(ga).get<int64_t>(), b["gauges"].at(gb).get<int64_t>());
        // Keyed by the pair of gauges, then by the pair of picture numbers, with whether those
        // pictures differ as the value.
        auto& seen = compared_[{ga, gb}];
        if (seen.contains(pair)) {
            // A known differing pair still counts for this frame but gets no new entry. If one
            // pair recurs on frames 10, 12 and 14, that makes three picture differences, one
            // listed entry and one pair compared.
            if (seen[pair]) {
                ++picture_differences_;
            }
            return;
        }
        ++pictures_compared_;
        const rgba_image picture_a = a_.picture(ga, sample_a);
        const rgba_image picture_b = b_.picture(gb, sample_b);
        const pixel_difference difference = difference_of(picture_a, picture_b, options_.tolerance);
        // Stored before the early return below, so that equal pairs are not read and compared
        // again either.
        seen[pair] = difference.pixels > 0;
        if (difference.pixels == 0) {
            return;
        }
        ++picture_differences_;
        json entry = {{"kind", "picture"},
                      {"gauge", name},
                      {"frame", a.value("frame", 0)},
                      {"text", where + ": " + count_text(static_cast<uint64_t>(difference.pixels), "pixel") +
                                   (difference.pixels == 1 ? " differs" : " differ") + ", by up to " +
                                   count_text(static_cast<uint64_t>(difference.largest), "level")}};
        // Past the limit the entry is still listed, but without "pictures" and without files.
        if (shown_ < pictures_shown) {
            // The gauge part and A's frame number make the name unique, since each gauge of A is
            // compared once per frame. The path is relative to the output folder, so the page can
            // use it as it stands.
            const std::string stem = "frames/" + picture_parts_[ga] + "-" + std::to_string(a.value("frame", 0));
            writer_.write(premultiplied(picture_a), out_ / (stem + "-a.png"));
            writer_.write(premultiplied(picture_b), out_ / (stem + "-b.png"));
            writer_.write(difference_picture(picture_a, picture_b, options_.tolerance), out_ / (stem + "-difference.png"));
            // Three strings make a JSON array here, in the order A, B, difference.
            entry["pictures"] = {stem + "-a.png", stem + "-b.png", stem + "-difference.png"};
            ++shown_;
        }
        differences_.push_back(entry);
    }

    const compare_options& options_;
    report_reader& a_;
    report_reader& b_;
    fs::path out_;
    std::vector<std::string> picture_parts_;  // by gauge of A, alike in no two
    picture_writer writer_;
    json differences_ = json::array();
    std::map<std::pair<size_t, size_t>, std::map<std::pair<int64_t, int64_t>, bool>> compared_;
    // Counted once for each element and frame.
    int64_t value_differences_ = 0;
    // Counted for each gauge and frame, so it can exceed the number of picture entries listed.
    int64_t picture_differences_ = 0;
    int64_t other_differences_ = 0;
    int64_t input_differences_ = 0;
    int64_t pictures_compared_ = 0;
    // Entries that have pictures; each one stands for three files.
    size_t shown_ = 0;
};

}  // namespace

// Compares the two reports, writes compare.json and the page, prints a summary and returns the
// exit status. A refusal or failure leaves by exception instead of a return value.
int compare_command(const compare_options& options)
{
    if (options.tolerance < 0 || options.tolerance > 255) {
        throw bench_error("--tolerance " + std::to_string(options.tolerance) + ": expected levels from 0 to 255");
    }
    // Both inputs are checked before report_folder receives the output path, because opening that
    // folder may replace an earlier comparison.
    refuse_output_over_input(options.out, "--out " + options.out, options.a, options.a);
    refuse_output_over_input(options.out, "--out " + options.out, options.b, options.b);
    // The reports are opened before the output folder, so an exception from either reader leaves
    // an earlier comparison in place.
    report_reader a(options.a);
    report_reader b(options.b);
    report_folder folder(options.out, options.force);
    // The picture names begin with "frames/", so the folder must exist before run() writes to
    // them.
    fs::create_directories(folder.path() / "frames");
    comparison compared(options, a, b, folder.path());
    compared.run();

    // A difference of any of the four kinds makes the exit status 1.
    const int64_t total = compared.value_differences() + compared.picture_differences() +
                          compared.other_differences() + compared.input_differences();
    // pictures_shown holds the limit of 200, not the number of entries that got pictures.
    json data = {{"a", options.a},
                 {"b", options.b},
                 {"tolerance", options.tolerance},
                 {"value_differences", compared.value_differences()},
                 {"picture_differences", compared.picture_differences()},
                 {"other_differences", compared.other_differences()},
                 {"input_differences", compared.input_differences()},
                 {"pictures_shown", pictures_shown},
                 {"differences", compared.differences()}};
    write_text_file(folder.path() / "compare.json", data.dump(1, ' ', false, json::error_handler_t::replace));
    write_text_file(folder.path() / "index.html", embed_page_data(compare_page_html, data));
    // Completed last, after the pictures, the data and the page are written; an exception before
    // this point skips it.
    folder.complete();

    size_t printed = 0;
    for (const json& difference : compared.differences()) {
        // True at the 41st difference: with 55 in the list, 40 are printed and the line says 15
        // more. With exactly 40 no such line appears.
        if (printed++ == lines_printed) {
            std::cout << "... and " << (compared.differences().size() - lines_printed) << " more (see the page)\n";
            break;
        }
        std::cout << difference["text"].get<std::string>() << "\n";
    }
    // The totals come from the counters, not from the printed lines, so they hold even when the
    // list was cut short.
    std::cout << "compare: " << count_text(static_cast<uint64_t>(compared.value_differences()), "element value")
              << " and " << count_text(static_cast<uint64_t>(compared.picture_differences()), "picture")
              << " differ beyond " << count_text(static_cast<uint64_t>(options.tolerance), "level");
    if (compared.other_differences() > 0) {
        std::cout << ", " << count_text(static_cast<uint64_t>(compared.other_differences()), "gauge or frame",
                                        "gauges or frames")
                  << " in one run only";
    }
    if (compared.input_differences() > 0) {
        std::cout << ", " << count_text(compared.input_differences(), "input") << " set differently";
    }
    std::cout << " (" << count_text(static_cast<uint64_t>(compared.pictures_compared()), "distinct pair", "distinct pairs")
              << " of pictures compared); page: "
              << (fs::path(options.out) / "index.html").generic_string() << "\n";
    // 0: the same; 1: they differ; 2 (from main): they could not be compared.
    return total > 0 ? 1 : 0;
}

}  // namespace bench
