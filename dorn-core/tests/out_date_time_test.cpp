/*
 * Table-driven tests of the .out wall-clock stamp readers. Each case is a stamp with its expected
 * reading written by format_local_date_time, or nothing when read_out_date_time must refuse it. A
 * second test runs the usual-spelling reader over the same table and requires that, whenever it
 * answers, the pattern reading gives the same value.
 */
#include "out_date_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_label.hpp"

namespace vaskor {
namespace {

struct DateCase {
    const char* text;
    std::optional<std::string> expected;  // as written in JSON
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << case_label(c.text); }
};

class ReadOutDateTimeTest : public ::testing::TestWithParam<DateCase> {};

// Presence is asserted first, so a wrong refusal or acceptance stops before any value is compared.
TEST_P(ReadOutDateTimeTest, ReadsTheStepStamp) {
    const auto got = read_out_date_time(GetParam().text);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value()) << GetParam().text;
    if (got) {
        // Readings are compared as text, e.g. 2024-03-20T11:53:22 for "March 20, 2024  11:53:22".
        EXPECT_EQ(format_local_date_time(*got), *GetParam().expected);
    }
}

// Cases the usual reader declines are skipped here; the first test covers what read_out_date_time
// then gives.
TEST_P(ReadOutDateTimeTest, UsualSpellingAgreesWithThePattern) {
    const auto usual = read_usual_out_date_time(GetParam().text);
    if (usual) {
        EXPECT_EQ(usual, read_out_date_time_by_pattern(GetParam().text)) << GetParam().text;
    }
}

// One padding blank may follow the separating blank, so "February  9" and "March  20" read while
// "March   9" does not. Leap years are checked: February 29 reads in 2024 and is refused in 2023.
// An hour of 24, a minute of 60, three second digits or text after the seconds is refused. "Mar"
// and "sep" read as three-letter cuts in any letter case, while "Marc" and "Sept" are cut
// elsewhere and refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOutDateTimeTest,
    ::testing::Values(DateCase{"March 20, 2024  11:53:22", "2024-03-20T11:53:22"},
                      DateCase{"February  9, 2010  14:12:41", "2010-02-09T14:12:41"},
                      DateCase{"February 9, 2010  14:12:41", "2010-02-09T14:12:41"},
                      DateCase{"December 31, 1999  23:59:59", "1999-12-31T23:59:59"},
                      DateCase{"February 29, 2024  00:00:00", "2024-02-29T00:00:00"},
                      DateCase{"May  1, 2024  07:05:09", "2024-05-01T07:05:09"},
                      DateCase{"September 30, 2023  12:00:00", "2023-09-30T12:00:00"},
                      // spellings the general reading still takes
                      DateCase{"Mar 20, 2024  11:53:22", "2024-03-20T11:53:22"},
                      DateCase{"MARCH 20, 2024  11:53:22", "2024-03-20T11:53:22"},
                      DateCase{"sep 30, 2023  12:00:00", "2023-09-30T12:00:00"},
                      DateCase{"March  20, 2024  11:53:22", "2024-03-20T11:53:22"},
                      DateCase{"March 09, 2024  11:53:22", "2024-03-09T11:53:22"},
                      DateCase{"March 20, 2024  1:53:22", "2024-03-20T01:53:22"},
                      DateCase{"March 20, 2024  11:5:2", "2024-03-20T11:05:02"},
                      // blanks other than the layout's
                      DateCase{"March 20, 2024 11:53:22", std::nullopt},
                      DateCase{"March 20, 2024   11:53:22", std::nullopt},
                      DateCase{"March 20, 2024\t 11:53:22", std::nullopt},
                      DateCase{"March 20, 202411:53:22", std::nullopt},
                      DateCase{"March20, 2024  11:53:22", std::nullopt},
                      DateCase{"March   9, 2024  11:53:22", std::nullopt},
                      DateCase{"March 20,2024  11:53:22", std::nullopt},
                      DateCase{"March 20 , 2024  11:53:22", std::nullopt},
                      // years that are not four digits
                      DateCase{"March 20, 24  11:53:22", std::nullopt},
                      DateCase{"March 20, -2024  11:53:22", std::nullopt},
                      DateCase{"March 20, +2024  11:53:22", std::nullopt},
                      DateCase{"March 20, 12024  11:53:22", std::nullopt},
                      // month names cut elsewhere
                      DateCase{"Marc 20, 2024  11:53:22", std::nullopt},
                      DateCase{"Sept 20, 2024  11:53:22", std::nullopt},
                      DateCase{"Marchy 20, 2024  11:53:22", std::nullopt},
                      // refused
                      DateCase{"Foo 20, 2024  11:53:22", std::nullopt},
                      DateCase{"February 30, 2024  11:53:22", std::nullopt},
                      DateCase{"February 29, 2023  11:53:22", std::nullopt},
                      DateCase{"March 20, 2024  24:00:00", std::nullopt},
                      DateCase{"March 20, 2024  11:60:00", std::nullopt},
                      DateCase{"March 20, 2024  11:53:22 extra", std::nullopt},
                      DateCase{"March 20, 2024  11:53", std::nullopt},
                      DateCase{"March 20, 2024  11:53:", std::nullopt},
                      DateCase{"March 20, 2024  11:53:xx", std::nullopt},
                      DateCase{"March 20, 2024  11:53:.5", std::nullopt},
                      DateCase{"March 20, 2024  11:53:223", std::nullopt},
                      DateCase{"March 20 2024  11:53:22", std::nullopt},
                      DateCase{"20 March 2024  11:53:22", std::nullopt},
                      DateCase{"2024-03-20T11:53:22", std::nullopt}, DateCase{"", std::nullopt}));

}  // namespace
}  // namespace vaskor
