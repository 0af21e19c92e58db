#pragma once

// A recorded flight: a CSV table of host variables over time, one row per
// sample, read as it is flown rather than loaded whole.
//
//   time,vertical_speed,altitude,84
//   0,0,0,90
//   0.5,120,3.2,90.4
//
// The header names the columns: `time` (seconds, 0 or more, never going
// backward) and host variables by catalogue name or token, in the
// catalogue's units. Every row gives every column. Between rows a variable
// moves as it does between keyframes: linearly, a value that is not finite
// held until the next row, and two rows at one time make a step (from that
// time on the later one counts). Lines starting with '#' and blank lines are
// skipped; a UTF-8 byte order mark and CR line ends are taken; a field may
// be quoted ("...", "" for a quote).
//
// The whole table is checked when it is opened, in one pass that keeps no
// row, so that every error (file:line:column, what was expected, the nearest
// name) comes before anything is flown; flying it reads it again, a row at a
// time.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class flight_table_reader;

class flight_table {
public:
    ~flight_table();

    // Throws bench_error for anything malformed or beyond the limits.
    static std::shared_ptr<flight_table> open_file(const std::string& path);
    static std::shared_ptr<flight_table> from_text(std::string text, const std::string& label);

    const std::string& label() const { return label_; }
    const std::vector<int32_t>& tokens() const { return tokens_; }  // in column order
    // "file:1:12", where each token's column is named, for messages.
    const std::map<int32_t, std::string>& token_where() const { return token_where_; }
    double duration() const { return last_time_; }  // the last row's time
    int64_t rows() const { return rows_; }

    // Every token's value at `time`; reads on from the last call, or from the
    // start again for an earlier time.
    std::map<int32_t, double> values_at(double time);

private:
    struct row {
        double time = 0;
        std::vector<double> values;
    };

    flight_table() = default;
    void check_all();
    void rewind();
    bool read_row(row& into);  // false at the end

    std::string label_;
    std::string path_;          // a file, reopened to fly it again
    std::string text_;          // or the table itself, given as text
    std::unique_ptr<std::istream> in_;
    std::unique_ptr<flight_table_reader> reader_;
    std::vector<int32_t> tokens_;
    std::vector<size_t> token_fields_;  // each token's field
    size_t time_field_ = 0;
    size_t fields_ = 0;
    std::map<int32_t, std::string> token_where_;
    double last_time_ = 0;
    int64_t rows_ = 0;

    // The place in the flight: the last row at or before the time asked, and the one after it.
    bool started_ = false;
    row first_, current_, next_;
    bool has_next_ = false;
    bool moved_on_ = false;  // past the first row: an earlier time reads from the start again
};

// Whether a scenario file is a CSV table (by its name: .csv).
bool is_flight_table_name(std::string_view name);

}  // namespace bench
