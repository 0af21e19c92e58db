// The altimeter: three drums and a needle from the altitude, and the text
// window showing the single-precision value of its variable.
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace test_support;

namespace {

constexpr int32_t altitude_token = 74;
constexpr int32_t window_token = 76;

// Chain positions, with the drums running from the smallest digit group to the largest. The
// placement and drum record tests address the same elements by these numbers.
constexpr size_t window_text = 1;
constexpr size_t hundreds_drum = 2;
constexpr size_t thousands_drum = 3;
constexpr size_t ten_thousands_drum = 4;
constexpr size_t needle = 5;

class altimeter : public host_test {
protected:
    running_gauge running{module_file("ZEL2_Altimeter")};

    // Killing in the destructor body happens while the running member still exists, and it also
    // happens when a fatal assertion ends a test early. Tests built on this fixture therefore must
    // not kill the gauge themselves.
    ~altimeter() override { running.gauge.kill(); }

    standin::gauge_instance& gauge() { return running.gauge; }

    // The chain hands out element headers; the cast holds because the element at this index is a
    // string record. It would be wrong for the drums or the needle.
    ELEMENT_STRING& window_element() { return *reinterpret_cast<ELEMENT_STRING*>(gauge().chain().at(window_text)); }

    // The element sources are refreshed by the host at the draw itself; the
    // gauge has no variable list, so no update is needed first.
    void draw_at(double altitude, double window_value = 0.0)
    {
        host().set_variable(altitude_token, altitude);
        host().set_variable(window_token, window_value);
        gauge().draw();
    }
};

// The first two expected values are single digits, while the last is the whole remainder below
// 1000 with its fraction: 12345 gives 1, 2 and 345, not 1, 2 and 3.
struct drum_case {
    double altitude;
    double ten_thousands;
    double thousands;
    double hundreds;
};

void PrintTo(const drum_case& c, std::ostream* out)
{
    *out << "altitude " << c.altitude;
}

class altimeter_drums : public altimeter, public ::testing::WithParamInterface<drum_case> {};

TEST_P(altimeter_drums, read_the_altitude_digit_by_digit)
{
    const drum_case& c = GetParam();
    draw_at(c.altitude);
    const auto& ten_thousands = gauge().element(ten_thousands_drum).values;
    const auto& thousands = gauge().element(thousands_drum).values;
    const auto& hundreds = gauge().element(hundreds_drum).values;
    // A moving image reports two values, x at 0 and y at 1. The sizes are asserted fatally because
    // the lines below index both without a bounds check.
    ASSERT_EQ(ten_thousands.size(), 2u);
    ASSERT_EQ(thousands.size(), 2u);
    ASSERT_EQ(hundreds.size(), 2u);
    // The digit wraps after 9: 109999 holds ten whole ten-thousands and shows 0, and 110000 shows
    // 1.
    EXPECT_EQ(ten_thousands[1], c.ten_thousands) << "ten-thousands drum at altitude " << c.altitude;
    EXPECT_EQ(thousands[1], c.thousands) << "thousands drum at altitude " << c.altitude;
    EXPECT_EQ(hundreds[1], c.hundreds) << "hundreds drum at altitude " << c.altitude;
    EXPECT_EQ(ten_thousands[0], 0.0) << "the drums never move sideways";
    EXPECT_EQ(thousands[0], 0.0);
    EXPECT_EQ(hundreds[0], 0.0);
    // At 12345 the needle value is 12345 although its calibration table spans just 0 to 500; the
    // callback does not fold it into one turn.
    EXPECT_EQ(gauge().element(needle).values.at(0), c.altitude) << "the needle takes the altitude unreduced";
}

// Neighbours such as 9999.5 and 10000 straddle a digit change, where rounding instead of
// truncating would show: 9999.5 must still give 0, 9 and 999.5. The 12345.678 case writes its
// remainder as a subtraction because that is exact and keeps the binary error of 12345.678, while
// a literal 345.678 is rounded on its own and need not match.
INSTANTIATE_TEST_SUITE_P(
    altitudes, altimeter_drums,
    ::testing::Values(drum_case{0, 0, 0, 0}, drum_case{12345, 1, 2, 345}, drum_case{9999.5, 0, 9, 999.5},
                      drum_case{10000, 1, 0, 0}, drum_case{54321, 5, 4, 321}, drum_case{100000, 0, 0, 0},
                      drum_case{999.75, 0, 0, 999.75}, drum_case{1000, 0, 1, 0}, drum_case{1999, 0, 1, 999},
                      drum_case{2000, 0, 2, 0}, drum_case{19999.5, 1, 9, 999.5}, drum_case{20000, 2, 0, 0},
                      drum_case{99999, 9, 9, 999}, drum_case{109999, 0, 9, 999}, drum_case{110000, 1, 0, 0},
                      drum_case{12345.678, 1, 2, 12345.678 - 12000.0},
                      // Below zero the remainders take the altitude's sign.
                      drum_case{-250, 0, 0, -250}, drum_case{-1250, 0, -1, -250}, drum_case{-9999, 0, -9, -999},
                      drum_case{-10250, -1, 0, -250}, drum_case{-54321, -5, -4, -321}));

TEST_F(altimeter, digit_drums_step_at_each_whole_thousand_and_never_stand_between)
{
    // 37.5 is exact in binary, so repeated adding does not drift and the sweep really lands on
    // 3000, 6000 and so on. A drum that rolled gradually would give a fraction at points between,
    // such as 37.5.
    for (double altitude = 0; altitude < 30000; altitude += 37.5) {
        draw_at(altitude);
        const double thousands = gauge().element(thousands_drum).values.at(1);
        const double ten_thousands = gauge().element(ten_thousands_drum).values.at(1);
        const double whole_thousands = std::floor(altitude / 1000);
        // The thousands digit needs the extra reduction: 12300 has 12 whole thousands and shows 2.
        // The ten-thousands digit needs none here, as the sweep ends below 30000 and yields 0 to
        // 2.
        EXPECT_EQ(thousands, std::fmod(whole_thousands, 10)) << "altitude " << altitude;
        EXPECT_EQ(ten_thousands, std::floor(altitude / 10000)) << "altitude " << altitude;
    }
}

TEST_F(altimeter, x_callbacks_return_zero_whatever_the_altitude)
{
    // 1.0 / 0.0 is infinity, which has no digits to compare with, so the test looks at the x
    // values and leaves y alone.
    for (double altitude : {0.0, 12345.0, -1250.0, 1e9, -1e9, 1.0 / 0.0}) {
        draw_at(altitude);
        for (size_t drum : {hundreds_drum, thousands_drum, ten_thousands_drum}) {
            EXPECT_EQ(gauge().element(drum).values.at(0), 0.0) << "drum " << drum << " at altitude " << altitude;
        }
    }
}

struct window_case {
    double value;
    const char* text;
};

void PrintTo(const window_case& c, std::ostream* out)
{
    *out << "value " << c.value;
}

class altimeter_window : public altimeter, public ::testing::WithParamInterface<window_case> {};

TEST_P(altimeter_window, shows_the_single_precision_value_with_two_decimals)
{
    // The altitude is held at 0, so the text can depend on nothing but the window's own variable.
    draw_at(0, GetParam().value);
    const standin::element_state& text = gauge().element(window_text);
    EXPECT_EQ(text.text, GetParam().text) << "variable 76 at " << GetParam().value;
    // The text travels through the buffer and the formatter's return value is stored as the
    // element's value, so both are checked separately.
    EXPECT_EQ(text.values.at(0), 0.0) << "the formatter returns 0";
    EXPECT_FALSE(text.text_overran);
    EXPECT_FALSE(text.hidden);
}

// 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold, and it falls to
// 16777216. -0.125 is exact in binary and so a true tie at two decimals, settled towards the even
// digit as -0.12. 1e38 yields 38 digits plus ".00", 41 characters, the longest text in this list.
INSTANTIATE_TEST_SUITE_P(
    values, altimeter_window,
    ::testing::Values(window_case{29.92, "29.92"}, window_case{1013.25, "1013.25"},
                      // 30.015 narrows to 30.0149994; the 64-bit value would read 30.02.
                      window_case{30.015, "30.01"}, window_case{0, "0.00"}, window_case{-0.125, "-0.12"},
                      window_case{-5.5, "-5.50"}, window_case{16777217, "16777216.00"},
                      window_case{1e38, "99999996802856924650656260769173209088.00"}));

// Values that narrow to no finite 32-bit float, or to none at all: what the
// host's buffer receives is terminated and inside its bound.
TEST_F(altimeter, window_text_for_values_without_a_32_bit_form_stays_inside_the_buffer)
{
    for (double value : {1e300, -1e300, 1.0 / 0.0, -1.0 / 0.0, std::nan("")}) {
        draw_at(0, value);
        const standin::element_state& text = gauge().element(window_text);
        EXPECT_FALSE(text.text_overran) << "value " << value;
        EXPECT_FALSE(text.text.empty()) << "value " << value;
        // Strictly less, because the terminator needs a byte of the buffer too.
        EXPECT_LT(text.text.size(), standin::gauge_instance::text_buffer_size);
    }
    // The loop ends on the not-a-number value, so 1e300 has to be drawn again before its text can
    // be read. It lies above the largest finite float, about 3.4e38, and becomes an infinity when
    // narrowed.
    draw_at(0, 1e300);
    EXPECT_NE(gauge().element(window_text).text.find("inf"), std::string::npos)
        << "1e300 has no 32-bit form but an infinity: " << gauge().element(window_text).text;
}

struct small_buffer_case {
    double value;
    uint32_t size;
};

void PrintTo(const small_buffer_case& c, std::ostream* out)
{
    *out << "value " << c.value << " into " << c.size << " bytes";
}

class altimeter_small_buffer : public altimeter, public ::testing::WithParamInterface<small_buffer_case> {};

// A host that gives the formatter less room than the text needs gets the text
// cut at its bound, terminated, and nothing written past it.
TEST_P(altimeter_small_buffer, cuts_the_text_at_the_bound_and_writes_nothing_past_it)
{
    const small_buffer_case& c = GetParam();
    constexpr char canary = '#';
    // Larger than the biggest bound used, 42, so that there are guard bytes behind the buffer in
    // each case. The fill character cannot occur in a formatted number, so a stray write of text
    // or a terminator changes a byte visibly.
    char storage[80];
    std::fill(std::begin(storage), std::end(storage), canary);
    host().set_variable(window_token, c.value);
    gauge().draw();
    // The uncut text comes from an ordinary draw with the host's own buffer and is copied before
    // the element is pointed at the local storage. It serves as the reference for the cut one.
    const std::string full = gauge().element(window_text).text;

    ELEMENT_STRING& element = window_element();
    // The formatter is called directly below, with no draw to refresh the source, so the value is
    // placed in the record by hand.
    element.source[0].value = c.value;
    element.text_buffer = storage;
    element.text_buffer_size = c.size;
    EXPECT_EQ(element.formatter(&element.header), 0.0);

    // The bounded search stops at the stated size and returns that size when it finds no
    // terminator. The assertion after it then ends the test before a string is built from
    // unterminated bytes.
    const size_t length = strnlen(storage, c.size);
    ASSERT_LT(length, c.size) << "no terminator inside a bound of " << c.size;
    // One byte of the bound goes to the terminator: 1013.25 into 5 bytes leaves "1013", and a
    // bound of 1 leaves an empty string.
    EXPECT_EQ(std::string(storage, length), full.substr(0, c.size - 1)) << "value " << c.value;
    for (size_t i = c.size; i < sizeof storage; ++i) {
        ASSERT_EQ(storage[i], canary) << "byte " << i << " past a bound of " << c.size << " written";
    }
}

// 41 and 42 sit on either side of the exact fit for 1e38: its 41 characters lose the last one at
// 41 and fit whole at 42. A new case needs a size from 1 to 80; with 0 there is no room for a
// terminator, and the size minus 1 would wrap around.
INSTANTIATE_TEST_SUITE_P(buffers, altimeter_small_buffer,
                         ::testing::Values(small_buffer_case{1e38, 8}, small_buffer_case{1e38, 1},
                                           small_buffer_case{1013.25, 5}, small_buffer_case{1.0 / 0.0, 2},
                                           small_buffer_case{-1.0 / 0.0, 3}, small_buffer_case{std::nan(""), 2},
                                           small_buffer_case{1e38, 41}, small_buffer_case{1e38, 42}));

}  // namespace
