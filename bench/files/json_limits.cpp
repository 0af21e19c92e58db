/*
 * Scans raw JSON text in one forward pass and throws bench_error at the first limit broken. A
 * single loop looks at the current character and hands strings, comments and numbers to helpers,
 * which move the shared position past what they read and keep the line count for messages. Strings
 * and comments are consumed whole, so brackets or digits inside them count neither as nesting nor
 * as numbers. Grammar is not checked here: words, commas and colons are passed over.
 */
#include "json_limits.h"

#include "bench_error.h"
#include "message_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace bench {
namespace {

class json_scan {
public:
    json_scan(std::string_view text, const std::string& file_label, const json_limits& limits)
        : text_(text), file_(file_label), limits_(limits)
    {
    }

    void run()
    {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (c == '"') {
                skip_string();
            } else if (c == '/' && next_is('/')) {
                // Stops on the newline, not after it, so that the main loop counts the line.
                while (at_ < text_.size() && text_[at_] != '\n') {
                    ++at_;
                }
            } else if (c == '/' && next_is('*')) {
                skip_block_comment();
            } else if (c == '[' || c == '{') {
                // Counted before the test: with a depth of 2, "[[" passes and the third bracket of
                // "[[[" throws.
                if (++depth_ > limits_.depth) {
                    fail("values nested at most " + std::to_string(limits_.depth) + " deep (arrays and objects)");
                }
                ++at_;
            } else if (c == ']' || c == '}') {
                --depth_;
                ++at_;
            } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
                check_number();
            } else {
                ++at_;
            }
        }
    }

private:
    [[noreturn]] void fail(const std::string& expected) const
    {
        throw bench_error(file_ + ":" + std::to_string(line_) + ": expected " + expected);
    }

    bool next_is(char c) const { return at_ + 1 < text_.size() && text_[at_ + 1] == c; }

    void skip_string()
    {
        size_t start = ++at_;
        int start_line = line_;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\n') {
                ++line_;  // not valid JSON, but the parser says so; keep counting lines
            }
            // A backslash takes the next byte with it, so \" does not end the string. As the last
            // byte of the text it leaves at_ one past the end, hence the clamp below.
            at_ += text_[at_] == '\\' ? 2 : 1;
        }
        size_t length = std::min(at_, text_.size()) - start;
        if (length > limits_.string_bytes) {
            // The message names the line where the string opens, not where the scan stopped.
            line_ = start_line;
            fail("a string of at most " + std::to_string(limits_.string_bytes) + " bytes, got \"" +
                 message_excerpt(text_.substr(start, length)) + "\"");
        }
        ++at_;
    }

    void skip_block_comment()
    {
        at_ += 2;
        while (at_ < text_.size() && !(text_[at_] == '*' && next_is('/'))) {
            line_ += text_[at_] == '\n';
            ++at_;
        }
        at_ += 2;
    }

    void check_number()
    {
        size_t start = at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) ||
                                      std::string_view("+-.eE").find(text_[at_]) != std::string_view::npos)) {
            ++at_;
        }
        // strtod needs a terminating NUL, which a view into the text lacks, so the digits are
        // copied. 1e400 overflows to infinity and is refused; a number too small becomes zero or
        // nearly so and passes.
        std::string_view number = text_.substr(start, at_ - start);
        std::string digits(number);
        double value = std::strtod(digits.c_str(), nullptr);
        if (std::isinf(value)) {
            fail("a number a 64-bit float can hold (within +-1.8e308), got " + message_excerpt(number));
        }
    }

    std::string_view text_;
    // A reference: the label must outlive the scan, as it does in check_json_limits, where the
    // scanner is a temporary.
    const std::string& file_;
    json_limits limits_;
    size_t at_ = 0;
    int line_ = 1;
    int depth_ = 0;
};

}  // namespace

void check_json_limits(std::string_view text, const std::string& file_label, const json_limits& limits)
{
    json_scan(text, file_label, limits).run();
}

}  // namespace bench
