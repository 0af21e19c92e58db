/*
 * Writes each sample to three files as it arrives, then joins the pieces into the finished report.
 * The constructor opens the files and fixes the order of the inputs, add appends one sample to
 * each file, and finish closes them and builds report.json around the saved samples. count_ ties
 * the steps together: while it is 0, add leaves out the separating comma and writes the CSV header
 * first. finish comes once, after the last add, since it closes the streams that add writes to.
 */
#include "report_stream.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "responder.h"
#include "session_json.h"

#include <cstdio>
#include <random>

namespace bench {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Lives in the report folder only while the run lasts; finish copies it into report.json and then
// removes it.
constexpr const char* samples_part = "report.json.samples.part";

std::ofstream open_output(const fs::path& file)
{
    // Binary mode keeps Windows from turning "\n" into two bytes, so the files match the text
    // given and the sizes added to bytes_.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw bench_error(file.generic_string() + ": cannot be written");
    }
    return out;
}

// Numbers that are not finite arrive as strings and pass through as they are; booleans become 1 or
// 0.
std::string number_field(const json& value)
{
    // value_json gives a number, or "nan", "inf", "-inf".
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    return value_text(value.get<double>());
}

}  // namespace

// A quote inside a quoted field is doubled, so the text 5" dial, left is written as "5"" dial,
// left".
std::string csv_field(std::string_view text)
{
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                           text.back() == '\t'));
    if (!quoted) {
        return std::string(text);
    }
    std::string field = "\"";
    for (char c : text) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + "\"";
}

report_stream::report_stream(const fs::path& folder, const scenario& flight)
    : folder_(folder), samples_file_(folder / samples_part)
{
    samples_ = open_output(samples_file_);
    page_ = open_output(folder / "report_samples.js");
    table_ = open_output(folder / "report.csv");
    // A JSON text in a string, which the browser parses far faster than the
    // same data written as a script's literal.
    write(page_, "// The samples of report.json, for index.html beside it.\nwindow.reportSamples = JSON.parse('[",
          folder / "report_samples.js");
    // The header and the rows both walk this copy, which keeps each input's values under its own
    // name.
    for (int32_t token : flight.tokens()) {
        tokens_.push_back(token);
    }
}

// The columns, known once the gauges have drawn: every input by name, then
// every element value by gauge, element and value name.
void report_stream::write_header(const panel_session& session)
{
    std::string header = "frame,time";
    for (int32_t token : tokens_) {
        const host_catalogue::host_variable* known = host_catalogue::variable_by_token(token);
        header += "," + csv_field(known != nullptr ? known->name : std::to_string(token));
    }
    for (const session_gauge& gauge : session.gauges()) {
        const json description = gauge_json(gauge);
        const json& elements = description["elements"];
        for (size_t e = 0; e < elements.size(); ++e) {
            const std::string element = gauge.name + " element " + std::to_string(e);
            for (const json& name : elements[e]["value_names"]) {
                header += "," + csv_field(element + " " + name.get<std::string>());
            }
            // The two extra columns must match the two cells that add writes for an element with
            // "t"; a change on one side alone shifts the columns after it.
            if (elements[e]["kind"] == "string") {
                header += "," + csv_field(element + " text") + "," + csv_field(element + " hidden");
            }
        }
    }
    write(table_, header + "\n", folder_ / "report.csv");
}

// The stream buffers, so a full disk may show only at a later write or at the close; that is why
// finish tests the streams again after closing them.
void report_stream::write(std::ofstream& out, std::string_view text, const fs::path& file)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        throw bench_error(file.generic_string() + ": cannot be written (the disk may be full)");
    }
    bytes_ += text.size();
}

void report_stream::add(const json& sample, const std::map<int32_t, double>& variables, const panel_session& session)
{
    // As it stands in report.json, an item of an array one level in: every
    // line of its own indented dump two blanks further (a string holds no
    // line end: JSON writes it as \n).
    std::string text = sample.dump(1, ' ', false, json::error_handler_t::replace);
    std::string nested = count_ == 0 ? "\n  " : ",\n  ";
    nested.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        nested += c;
        if (c == '\n') {
            nested += "  ";
        }
    }
    write(samples_, nested, samples_file_);
    std::string compact = count_ == 0 ? "" : ",";
    for (char c : sample.dump(-1, ' ', false, json::error_handler_t::replace)) {
        // The JSON passes through a script string before JSON.parse sees it, so its own
        // backslashes are doubled: \n is written as \\n, and it's as it\'s.
        if (c == '\\' || c == '\'') {
            compact += '\\';  // within the script's quotes
        }
        compact += c;
    }
    write(page_, compact, folder_ / "report_samples.js");

    if (count_ == 0) {
        write_header(session);
    }
    const json& values = sample["values"];
    std::string row = std::to_string(sample["frame"].get<int>()) + "," + number_field(sample["time"]);
    for (int32_t token : tokens_) {
        auto found = variables.find(token);
        // An input without a value at this frame leaves an empty cell, so the columns after it
        // stay in place.
        row += "," + (found != variables.end() ? number_field(value_json(found->second)) : std::string());
    }
    for (size_t g = 0; g < session.gauges().size(); ++g) {
        // The live elements give only the count here; the cells come from the sample, which must
        // have been taken from this session with the same gauges and elements.
        const auto& elements = session.gauges()[g].instance->elements();
        for (size_t e = 0; e < elements.size(); ++e) {
            const json& element = values[g][e];
            for (const json& value : element["v"]) {
                row += "," + number_field(value);
            }
            if (element.contains("t")) {
                row += "," + csv_field(element["t"].get<std::string>()) + "," + (element["h"].get<bool>() ? "1" : "0");
            }
        }
    }
    write(table_, row + "\n", folder_ / "report.csv");
    // Raised last, since the separators and the header above all depend on the count before this
    // sample.
    ++count_;
}

// Takes its own copy of the data, because a marker is put into it; the caller's object stays
// without "samples".
void report_stream::finish(json data)
{
    write(page_, "]');\n", folder_ / "report_samples.js");
    write(samples_, count_ == 0 ? "" : "\n ", samples_file_);
    // Closing pushes out what is still buffered. The samples file must be complete before it is
    // read back below.
    for (std::ofstream* out : {&samples_, &page_, &table_}) {
        out->close();
        if (!*out) {
            throw bench_error(folder_.generic_string() + ": a report file cannot be written (the disk may be full)");
        }
    }
    // The samples' place in report.json: a marker no module text can make
    // (a value's string holds no line end, and this one is the key at the
    // top level, which only the run writes).
    std::random_device random;
    const std::string marker = "gauge-bench samples " + std::to_string(random()) + std::to_string(random());
    data["samples"] = marker;
    const std::string text = data.dump(1, ' ', false, json::error_handler_t::replace);
    // This is how dump(1) prints a key of the top level: a line end, then one blank. Deeper keys
    // have more blanks.
    const std::string place = "\n \"samples\": \"" + marker + "\"";
    const size_t at = text.find(place);
    if (at == std::string::npos) {
        throw bench_error("report.json: the samples have no place in it");
    }
    const fs::path file = folder_ / "report.json";
    std::ofstream out = open_output(file);
    write(out, text.substr(0, at) + "\n \"samples\": [", file);
    {
        std::ifstream samples(samples_file_, std::ios::binary);
        // Copied from stream to stream, without holding the samples in one string. These bytes do
        // not go through write, so bytes_ counts them once, from when add wrote them.
        out << samples.rdbuf();
    }
    write(out, "]" + text.substr(at + place.size()), file);
    out.close();
    if (!out) {
        throw bench_error(file.generic_string() + ": cannot be written (the disk may be full)");
    }
    std::error_code ignored;
    // report.json is whole by now, so a part file that cannot be removed does not fail the run.
    fs::remove(samples_file_, ignored);
}

}  // namespace bench
