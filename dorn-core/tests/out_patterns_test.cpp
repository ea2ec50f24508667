/*
 * Checks the line patterns of OutPatterns on their own: match_step and match_size split a line
 * into text fields, and match_start and match_end return the rest of the line after their label.
 * quick_step_fields and quick_size_fields are checked only for agreement with search_step and
 * search_size, on the inputs where the quick reading gives an answer. Fields stay text here;
 * whether they form numbers or dates is left to the parser.
 */
#include "out_patterns.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_label.hpp"

namespace vaskor {
namespace {

struct StepCase {
    std::string line;
    std::optional<std::pair<std::string, std::string>> expected;  // time_step, date_string
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << case_label(c.line); }
};

// One OutPatterns is shared by all parameters of the suite and built on first use.
class StepPatternTest : public ::testing::TestWithParam<StepCase> {
  protected:
    static OutPatterns& patterns() {
        static OutPatterns instance;
        return instance;
    }
};

TEST_P(StepPatternTest, FindsNumberAndDate) {
    const auto got = patterns().match_step(GetParam().line);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value()) << GetParam().line;
    if (got) {
        EXPECT_EQ(got->time_step, GetParam().expected->first);
        EXPECT_EQ(got->date_string, GetParam().expected->second);
    }
}

TEST_P(StepPatternTest, QuickReadingAgreesWithTheExpression) {
    const auto quick = quick_step_fields(GetParam().line);
    // A quick reading that gives nothing makes no claim, so only answers it does give are
    // compared.
    if (quick) {
        EXPECT_EQ(quick, patterns().search_step(GetParam().line)) << GetParam().line;
    }
}

using Fields = std::pair<std::string, std::string>;

// "Time Step 12" fails for lack of text after the number; the blank before the number is optional,
// as "Time Step12 x" shows; the colon form "Time Step:" is rejected. The date field is whatever
// follows the blanks after the number, even a single word.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepPatternTest,
    ::testing::Values(StepCase{"Time Step       1   March 20, 2024  11:53:22",
                               Fields{"1", "March 20, 2024  11:53:22"}},
                      StepCase{"Time Step 12", std::nullopt},
                      StepCase{"Time Step12 x", Fields{"12", "x"}},
                      StepCase{"Time Step\t7\tMay", Fields{"7", "May"}},
                      StepCase{"Time Step:      1, Simulation Time:      0.09 s", std::nullopt},
                      // searched anywhere: the first place where the whole pattern fits
                      StepCase{"Time Step: x Time Step 5   March 20, 2024  11:53:22",
                               Fields{"5", "March 20, 2024  11:53:22"}},
                      // Unicode blanks and digits count as "\s" and "\d"
                      StepCase{"Time Step\xc2\xa0"
                               "5\xc2\xa0x",
                               Fields{"5", "x"}},
                      StepCase{"Time Step \xd9\xa1\xd9\xa2 x", Fields{"\xd9\xa1\xd9\xa2", "x"}},
                      StepCase{"Time Step 5 \xe3\x80\x80"
                               "March",
                               Fields{"5", "March"}},
                      StepCase{"Time Step 1 \xc3\xa9t\xc3\xa9", Fields{"1", "\xc3\xa9t\xc3\xa9"}}));

struct SizeCase {
    std::string line;
    std::optional<std::pair<std::string, std::string>> expected;  // step_size, total_time
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << case_label(c.line); }
};

class SizePatternTest : public ::testing::TestWithParam<SizeCase> {
  protected:
    static OutPatterns& patterns() {
        static OutPatterns instance;
        return instance;
    }
};

TEST_P(SizePatternTest, FindsStepSizeAndTotalTime) {
    const auto got = patterns().match_size(GetParam().line);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value()) << GetParam().line;
    if (got) {
        EXPECT_EQ(got->step_size, GetParam().expected->first);
        EXPECT_EQ(got->total_time, GetParam().expected->second);
    }
}

TEST_P(SizePatternTest, QuickReadingAgreesWithTheExpression) {
    const auto quick = quick_size_fields(GetParam().line);
    if (quick) {
        EXPECT_EQ(quick, patterns().search_size(GetParam().line)) << GetParam().line;
    }
}

// The size pattern is strict about wording, case and spacing: "Step size" and "total Time" fail,
// as do two blanks after the comma, between Total and Time, or before the final unit, and a unit
// other than s. Field contents are not checked, so "1.2.3" and "--" are captured. The older "Time
// step ... Total time" wording is accepted, and a match may start later in the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizePatternTest,
    ::testing::Values(
        SizeCase{"Step Size:    0.123E-01 s, Total Time:       0.01 s",
                 Fields{"0.123E-01", "0.01"}},
        SizeCase{"Time step:    0.10 s, Total time:       0.10 s", Fields{"0.10", "0.10"}},
        SizeCase{"Step Size:0.1s,Total Time:2 s", Fields{"0.1", "2"}},
        SizeCase{"Step Size : 1.2.3 s, Total Time : -- s", Fields{"1.2.3", "--"}},
        SizeCase{"Step Size:    0.1 s, Total Time:       1.0 sec", std::nullopt},
        SizeCase{"Step Size:    0.1 s, Total Time:       1.0  s", std::nullopt},
        SizeCase{"Step Size:    0.1 s, total Time:       1.0 s", std::nullopt},
        SizeCase{"Step Size:    0.1 s,  Total  Time: 1.0 s", std::nullopt},
        SizeCase{"Step size:    0.1 s, Total Time: 1.0 s", std::nullopt},
        SizeCase{"Step Size: x Time step: 1 s, Total time: 2 s", Fields{"1", "2"}},
        SizeCase{"Step Size:\xc2\xa0"
                 "0.1 s, Total Time: 1 s",
                 Fields{"0.1", "1"}},
        SizeCase{"Step Size: 0.1 s, Total Time: \xd9\xa1 s", Fields{"0.1", "\xd9\xa1"}}));

// Each label needs at least one blank, which may be a Unicode blank, before the captured rest; the
// rest is not checked, so "1 s" comes back whole and the parser rejects it later. Only the "(s)"
// unit matches, and each label matches only its own line.
TEST(OutPatternsTest, StartAndEndTakeTheRestOfTheLine) {
    OutPatterns patterns;
    EXPECT_EQ(patterns.match_start("Simulation Start Time (s)           0.000"), "0.000");
    EXPECT_EQ(patterns.match_start("Simulation Start Time (s) 1 s"), "1 s");
    EXPECT_EQ(patterns.match_start("Simulation Start Time (s)0.0"), std::nullopt);
    EXPECT_EQ(patterns.match_start("Simulation Start Time (min) 1.0"), std::nullopt);
    EXPECT_EQ(patterns.match_end("Simulation End Time (s)         600.000"), "600.000");
    EXPECT_EQ(patterns.match_end("Simulation End Time (s)\xc2\xa0"
                                 "5"),
              "5");
    EXPECT_EQ(patterns.match_end("Simulation Start Time (s) 5"), std::nullopt);
}

}  // namespace
}  // namespace vaskor
