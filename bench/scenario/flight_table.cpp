/*
 * Reads a CSV table of variables over time, first in a checking pass and then row by row as values
 * are asked for. The reader class turns the stream into lines and the lines into fields, keeping
 * line and column so that errors can point at the spot. Opening a table runs the check, which
 * settles which field holds the time and which holds each token; later reads rely on those
 * positions. Asking for values moves a window of two neighbouring rows forward and interpolates
 * between them, and a time before the window starts the stream over.
 */
#include "flight_table.h"

#include "bench_error.h"
#include "host_catalogue.h"
#include "input_limits.h"
#include "message_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace bench {
namespace {

// A recorded flight may be long; it is never held whole, so its size is
// bounded only to keep a mistaken file (a disk image) from being read for
// minutes. A line holds at most every variable and the time.
constexpr uint64_t max_file_bytes = uint64_t{4} << 30;  // 4 GiB
// Counted before the byte order mark and the carriage return are taken off, so both use up part of
// the 65536 bytes.
constexpr size_t max_line_bytes = 64 << 10;
constexpr size_t max_variables = 256;

struct field {
    std::string text;
    // Lets a message name the exact place even after blanks and quotes have been taken off the
    // text.
    size_t column = 0;  // 1-based, in bytes from the line's start
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// Only the last four characters count, in any case: "Flight.CSV" is a table, and so is a bare
// ".csv".
bool is_flight_table_name(std::string_view name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string end(name.substr(name.size() - 4));
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".csv";
}

// Splits a stream into lines and fields, one line at a time. It holds the stream by reference, so
// the stream must outlive it, and its counts begin at zero, so each new pass over a table needs a
// new reader.
class flight_table_reader {
public:
    flight_table_reader(std::istream& in, const std::string& label) : in_(in), label_(label) {}

    // The next line that is neither blank nor a comment, split into fields;
    // false at the end of the table.
    bool next(std::vector<field>& fields)
    {
        std::string line;
        for (;;) {
            if (!read_line(line)) {
                return false;
            }
            std::string_view text = trimmed(line);
            // Judged on the trimmed text, so an indented '#' is a comment as well. The untrimmed
            // line is what gets split, which keeps the columns true to the file. A first field
            // that begins with '#' can be given in quotes.
            if (!text.empty() && text.front() != '#') {
                split(line, fields);
                return true;
            }
        }
    }

    // The number of the line read last, counting blank lines and comments too.
    int64_t line() const { return line_; }

    // Throws with the place in the form "flight.csv:3:7: expected ...", always for the line read
    // last. Callers need no return after it.
    [[noreturn]] void fail(size_t column, const std::string& expected) const
    {
        throw bench_error(label_ + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": expected " + expected);
    }

private:
    bool read_line(std::string& line)
    {
        line.clear();
        // Looking ahead keeps a final newline from counting as one more, empty line.
        if (in_.peek() == std::char_traits<char>::eof()) {
            return false;
        }
        // Counted before the bytes are read, so that a failure within this line already names it.
        ++line_;
        for (;;) {
            const int c = in_.get();
            if (c == std::char_traits<char>::eof() || c == '\n') {
                break;
            }
            line += static_cast<char>(c);
            // Checked at every byte, so a file without line ends is refused early instead of being
            // gathered whole in memory.
            if (line.size() > max_line_bytes) {
                fail(1, "a line of at most " + std::to_string(max_line_bytes) + " bytes");
            }
        }
        // The added one stands for the newline, which is not kept in the line.
        bytes_ += line.size() + 1;
        if (bytes_ > max_file_bytes) {
            fail(1, "a table of at most 4 GiB");
        }
        if (line_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
            bom_ = 3;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }

    // Appends a field for each stretch between commas. Text outside quotes loses the blanks around
    // it; text within quotes keeps blanks and commas. A comma at the very end of a line yields a
    // last, empty field: "1,2," gives three.
    void split(const std::string& line, std::vector<field>& fields) const
    {
        fields.clear();
        size_t at = 0;
        for (;;) {
            field next;
            while (at < line.size() && is_blank(line[at])) {
                ++at;
            }
            // In "0, 5" the second field starts at index 3 after the blank, so its column is 4.
            next.column = at + 1 + (line_ == 1 ? bom_ : 0);
            if (at < line.size() && line[at] == '"') {
                ++at;
                for (;;) {
                    // A quoted field has to close on its own line, since lines are cut before
                    // quotes are looked at.
                    if (at >= line.size()) {
                        fail(next.column, "a closing quote (\") for the field begun here");
                    }
                    if (line[at] == '"') {
                        // A doubled quote stands for one quote in the text, and the field goes on;
                        // a single one closes it.
                        if (at + 1 < line.size() && line[at + 1] == '"') {
                            next.text += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    next.text += line[at++];
                }
                while (at < line.size() && is_blank(line[at])) {
                    ++at;
                }
                if (at < line.size() && line[at] != ',') {
                    fail(at + 1, "a comma after the quoted field");
                }
            } else {
                // Without a further comma, find gives npos and min brings it back to the line's
                // end.
                const size_t end = std::min(line.find(',', at), line.size());
                next.text = std::string(trimmed(std::string_view(line).substr(at, end - at)));
                at = end;
            }
            fields.push_back(std::move(next));
            // Checked as each field is added, so an overlong row stops at field 258, the first one
            // too many.
            if (fields.size() > max_variables + 1) {
                fail(fields.back().column, "at most " + std::to_string(max_variables + 1) +
                                               " columns (the time and " + std::to_string(max_variables) +
                                               " host variables)");
            }
            if (at >= line.size()) {
                return;
            }
            ++at;  // the comma
        }
    }

    std::istream& in_;
    std::string label_;
    int64_t line_ = 0;
    uint64_t bytes_ = 0;
    size_t bom_ = 0;
};

namespace {

// A host variable's value: a number, or nan, inf, -inf.
bool parse_value(const std::string& text, double& value)
{
    // These three spellings are matched exactly, lower case only. Other forms that from_chars
    // would read, such as "infinity", fail the finite test at the end.
    if (text == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "inf") {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == "-inf") {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars does not take a leading plus, so it is stepped over here.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    auto [stop, error] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12x" stops early and is refused, as are an empty text, a
    // lone "+" and a number too large for a double.
    return begin != end && error == std::errc() && stop == end && std::isfinite(value);
}

std::vector<std::string> variable_names()
{
    std::vector<std::string> names;
    for (const host_catalogue::host_variable& variable : host_catalogue::host_variables()) {
        names.push_back(variable.name);
    }
    return names;
}

}  // namespace

// The table is handed out only after the whole check has passed; a malformed file throws first.
// The error_code forms of the file queries keep them from throwing their own exceptions, so the
// caller gets a bench_error with the path.
std::shared_ptr<flight_table> flight_table::open_file(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) {
        throw bench_error(path + ": cannot read the recorded flight (" +
                          (std::filesystem::exists(file, error) ? "not a regular file" : "no such file") + ")");
    }
    // The constructor is private, which make_shared could not reach.
    std::shared_ptr<flight_table> table(new flight_table());
    table->label_ = path;
    table->path_ = path;
    table->check_all();
    return table;
}

// Leaves path_ empty, which is how rewind knows to read the kept text instead of a file.
std::shared_ptr<flight_table> flight_table::from_text(std::string text, const std::string& label)
{
    std::shared_ptr<flight_table> table(new flight_table());
    table->label_ = label;
    table->text_ = std::move(text);
    table->check_all();
    return table;
}

// Defined here, where flight_table_reader is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
flight_table::~flight_table() = default;

// Puts the table back before its header with a fresh stream and a fresh reader. Clearing started_
// makes read_row skip the header again. The stream is replaced before the reader because the
// reader refers to it.
void flight_table::rewind()
{
    if (!path_.empty()) {
        // Binary mode passes the bytes through unchanged on every platform, so columns and the
        // size limit count what is really in the file.
        auto file = std::make_unique<std::ifstream>(std::filesystem::path(path_), std::ios::binary);
        if (!*file) {
            throw bench_error(path_ + ": cannot read the recorded flight");
        }
        in_ = std::move(file);
    } else {
        in_ = std::make_unique<std::istringstream>(text_);
    }
    reader_ = std::make_unique<flight_table_reader>(*in_, label_);
    started_ = false;
    has_next_ = false;
}

// Reads the table once from end to end, filling in the column layout, the row count and the last
// time, and throws at the first error. It runs once per table, since tokens_ and token_fields_ are
// appended to.
void flight_table::check_all()
{
    rewind();
    flight_table_reader& reader = *reader_;
    std::vector<field> fields;
    if (!reader.next(fields)) {
        throw bench_error(label_ + ": expected a recorded flight: a header line (time and host variables by name), "
                                   "then a row for each sample; the file has none");
    }
    bool has_time = false;
    std::vector<std::string> names = variable_names();
    for (size_t i = 0; i < fields.size(); ++i) {
        const field& name = fields[i];
        if (name.text == "time") {
            if (has_time) {
                reader.fail(name.column, "one time column; it is named again here");
            }
            has_time = true;
            // For the header "altitude,time,84", time_field_ becomes 1 and token_fields_ becomes 0
            // and 2, in step with tokens_.
            time_field_ = i;
            continue;
        }
        const std::optional<int32_t> token = host_catalogue::token_of(name.text);
        // Token 0 is refused just like an unknown name.
        if (!token || *token == 0) {
            std::vector<std::string> known = names;
            known.push_back("time");
            reader.fail(name.column, "a host variable by name or token, or time, as the column's name, got \"" +
                                         message_excerpt(name.text) + "\"" +
                                         host_catalogue::did_you_mean(name.text, known));
        }
        // Compared by token and not by text, so a variable named once by name and once by its
        // token is caught as a repeat.
        if (token_where_.contains(*token)) {
            reader.fail(name.column, "each host variable in one column: " + host_catalogue::describe_token(*token) +
                                         " is named again here (first at " + token_where_.at(*token) + ")");
        }
        tokens_.push_back(*token);
        token_fields_.push_back(i);
        token_where_.emplace(*token, label_ + ":" + std::to_string(reader.line()) + ":" + std::to_string(name.column));
    }
    if (!has_time) {
        std::vector<std::string> texts;
        for (const field& name : fields) {
            texts.push_back(name.text);
        }
        std::string near;
        for (const field& name : fields) {
            // A near miss such as a misspelt time is offered in the message; if several names come
            // close, the last one is kept.
            if (host_catalogue::nearest_name(name.text, {"time"})) {
                near = " (did you mean time for \"" + message_excerpt(name.text) + "\"?)";
            }
        }
        reader.fail(1, "a column named time, the sample's time in seconds" + near);
    }
    fields_ = fields.size();
    // Starting from 0 lets the first row have any time that is allowed at all.
    double previous = 0;
    std::string previous_text = "0";
    rows_ = 0;
    while (reader.next(fields)) {
        // Too few fields is reported where the row ends, too many at the first surplus field.
        if (fields.size() < fields_) {
            reader.fail(fields.back().column + fields.back().text.size(),
                        std::to_string(fields_) + " fields, as the header names, got " + std::to_string(fields.size()));
        }
        if (fields.size() > fields_) {
            reader.fail(fields[fields_].column, std::to_string(fields_) + " fields, as the header names, got " +
                                                    std::to_string(fields.size()));
        }
        double time = 0;
        const field& when = fields[time_field_];
        // parse_value also takes nan and inf, which are fine for a variable but not for a time,
        // hence the extra test.
        if (!parse_value(when.text, time) || !std::isfinite(time) || time < 0) {
            reader.fail(when.column, "a time in seconds, 0 or more, got \"" + message_excerpt(when.text) + "\"");
        }
        // Equal times pass, because two rows at one time make a step.
        if (time < previous) {
            reader.fail(when.column, "a time not before the row above's (" + message_excerpt(when.text) +
                                         " s is before " + message_excerpt(previous_text) + " s): rows go forward in time");
        }
        previous = time;
        previous_text = when.text;
        // The numbers are parsed only to prove that they can be; none is kept.
        for (size_t t = 0; t < token_fields_.size(); ++t) {
            const field& value = fields[token_fields_[t]];
            double number = 0;
            if (!parse_value(value.text, number)) {
                reader.fail(value.column, "a number (or nan, inf, -inf) for " +
                                              host_catalogue::describe_token(tokens_[t]) + ", got \"" +
                                              message_excerpt(value.text) + "\"");
            }
        }
        ++rows_;
    }
    if (rows_ == 0) {
        throw bench_error(label_ + ": expected a row of values after the header; the table has none");
    }
    last_time_ = previous;
    // Opened again when it is flown: meanwhile the file is not held open
    // (on Windows an open file cannot be moved or removed).
    reader_.reset();
    in_.reset();
    started_ = false;
}

// Needs a reader set up by rewind. The first call after that also consumes the header, which the
// check has already turned into positions. Values land in the order of tokens_.
bool flight_table::read_row(row& into)
{
    // Checked already: every row parses.
    std::vector<field> fields;
    if (!started_) {
        started_ = true;
        if (!reader_->next(fields)) {  // the header comes first
            return false;
        }
    }
    if (!reader_->next(fields)) {
        return false;
    }
    into.values.resize(tokens_.size());
    parse_value(fields[time_field_].text, into.time);
    for (size_t t = 0; t < token_fields_.size(); ++t) {
        parse_value(fields[token_fields_[t]].text, into.values[t]);
    }
    return true;
}

// Keeps current_ and next_ as the rows on either side of the time asked, so calls with rising
// times read each row once. Before the first row the first row's values hold, and after the last
// row the last row's do.
std::map<int32_t, double> flight_table::values_at(double time)
{
    // An earlier time forces a new pass only once the window has left the first row. Until then
    // current_ still is the first row, and its values are held without reading anything.
    if (!started_ || (time < current_.time && moved_on_)) {
        rewind();
        moved_on_ = false;
        if (!read_row(first_)) {
            throw bench_error(label_ + ": the recorded flight changed while it was flown");
        }
        current_ = first_;
        has_next_ = read_row(next_);
    }
    // The last row at or before `time` starts the stretch; at a step (rows
    // at one time) that is the later row.
    while (has_next_ && next_.time <= time) {
        // Swapping hands the old row's storage to next_, which the following read then fills
        // again.
        std::swap(current_, next_);
        has_next_ = read_row(next_);
        moved_on_ = true;
    }
    std::map<int32_t, double> values;
    const bool before_first = time < current_.time;  // only before the first row
    // Past this test next_.time is greater than time and time is greater than current_.time, so
    // the division below never has a zero divisor.
    const bool holding = before_first || !has_next_ || current_.time == time;
    for (size_t t = 0; t < tokens_.size(); ++t) {
        const double from = current_.values[t];
        double value = from;
        if (!holding) {
            const double to = next_.values[t];
            // A value that is not finite is held until the next row.
            if (std::isfinite(from) && std::isfinite(to)) {
                // With 0 at 0 s and 120 at 0.5 s, asking for 0.25 s gives a fraction of 0.5 and a
                // value of 60.
                value = std::lerp(from, to, (time - current_.time) / (next_.time - current_.time));
            }
        }
        values[tokens_[t]] = value;
    }
    return values;
}

}  // namespace bench
