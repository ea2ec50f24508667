/*
 * Table-driven tests of read_decimal_number and read_unsigned_64: each case gives a text and the
 * value it must read to, or nothing when it must be refused. The decimal cases require that
 * overflow reads as an infinity and underflow as a zero keeping its sign, not as a refusal, and
 * that blanks, words, hex, commas and malformed exponents are refused.
 */
#include "decimal_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "case_label.hpp"

namespace vaskor {
namespace {

struct NumberCase {
    const char* text;
    std::optional<double> expected;
    // gtest shows each case by its case_label; e.g. "1E+03" is listed as 1E_03.
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << case_label(c.text); }
};

class ReadDecimalNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadDecimalNumberTest, ReadsOnlyDecimalTexts) {
    const auto got = read_decimal_number(GetParam().text);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value()) << GetParam().text;
    if (got) {
        // == treats -0.0 and 0.0 as equal, so the sign bit is compared too, as the "-0" and
        // "-1e-400" cases need.
        EXPECT_EQ(*got, *GetParam().expected) << GetParam().text;
        EXPECT_EQ(std::signbit(*got), std::signbit(*GetParam().expected)) << GetParam().text;
    }
}

const double inf = std::numeric_limits<double>::infinity();

// "123456789e305" is about 1.23e313, above the largest double, so it must read as inf; exponents
// too long for any integer type must still give inf or zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDecimalNumberTest,
    ::testing::Values(NumberCase{"0.000", 0.0}, NumberCase{"600.000", 600.0},
                      NumberCase{"0.123E-01", 0.0123}, NumberCase{"600.", 600.0},
                      NumberCase{"1e3", 1000.0}, NumberCase{"1E+03", 1000.0}, NumberCase{".5", 0.5},
                      NumberCase{"+2.5", 2.5}, NumberCase{"-2.5", -2.5}, NumberCase{"1.e2", 100.0},
                      NumberCase{"007", 7.0}, NumberCase{"-0", -0.0}, NumberCase{"1e400", inf},
                      NumberCase{"-1e400", -inf}, NumberCase{"123456789e305", inf},
                      NumberCase{"0.0001e-400", 0.0}, NumberCase{"-1e-400", -0.0},
                      NumberCase{"0e99999999999999999999", 0.0},
                      NumberCase{"1e99999999999999999999", inf},
                      NumberCase{"1e-99999999999999999999", 0.0}, NumberCase{"", std::nullopt},
                      NumberCase{".", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"+-1", std::nullopt}, NumberCase{"1e", std::nullopt},
                      NumberCase{"e3", std::nullopt}, NumberCase{"1e+", std::nullopt},
                      NumberCase{"1.2.3", std::nullopt}, NumberCase{"1-2", std::nullopt},
                      NumberCase{" 1", std::nullopt}, NumberCase{"1 ", std::nullopt},
                      NumberCase{"0.000 s", std::nullopt}, NumberCase{"inf", std::nullopt},
                      NumberCase{"nan", std::nullopt}, NumberCase{"0x10", std::nullopt},
                      NumberCase{"1,5", std::nullopt}));

struct UnsignedCase {
    const char* text;
    std::optional<std::uint64_t> expected;
    friend void PrintTo(const UnsignedCase& c, std::ostream* os) { *os << case_label(c.text); }
};

class ReadUnsigned64Test : public ::testing::TestWithParam<UnsignedCase> {};

// EXPECT_EQ on optionals checks presence and value at once.
TEST_P(ReadUnsigned64Test, ReadsDigitsWithinRange) {
    EXPECT_EQ(read_unsigned_64(GetParam().text), GetParam().expected) << GetParam().text;
}

// 18446744073709551615 is 2^64 - 1 and reads; one more is refused, as are signs, trailing letters
// and bytes outside ASCII.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadUnsigned64Test,
    ::testing::Values(UnsignedCase{"1", 1}, UnsignedCase{"0001", 1},
                      UnsignedCase{"18446744073709551615", 18446744073709551615ULL},
                      UnsignedCase{"18446744073709551616", std::nullopt},
                      UnsignedCase{"", std::nullopt}, UnsignedCase{"+1", std::nullopt},
                      UnsignedCase{"-1", std::nullopt}, UnsignedCase{"1a", std::nullopt},
                      UnsignedCase{"\xd9\xa1", std::nullopt}));

}  // namespace
}  // namespace vaskor
