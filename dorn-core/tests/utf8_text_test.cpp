/*
 * Pins three UTF-8 helpers: is_valid_utf8 accepts only well-formed sequences, trim_white_space
 * drops Unicode white space at both ends, and is_ascii finds any byte with the high bit set.
 */
#include "utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "case_label.hpp"

namespace vaskor {
namespace {

struct ValidityCase {
    std::string bytes;
    bool valid;
    friend void PrintTo(const ValidityCase& c, std::ostream* os) { *os << case_label(c.bytes); }
};

class Utf8ValidityTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(Utf8ValidityTest, AcceptsOnlyWellFormedUtf8) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// The empty string and one holding a NUL byte are valid; the NUL case is built with an explicit
// length of 3 so the byte survives construction. Truncated, lone continuation, overlong, surrogate
// and out-of-range sequences are rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ValidityTest,
    ::testing::Values(ValidityCase{"", true}, ValidityCase{"Time Step 1", true},
                      ValidityCase{"caf\xc3\xa9", true}, ValidityCase{"\xe2\x82\xac", true},
                      ValidityCase{"\xf0\x9f\x94\xa5", true},
                      ValidityCase{"\xf4\x8f\xbf\xbf", true},
                      ValidityCase{std::string{"a\0b", 3}, true}, ValidityCase{"\xff", false},
                      ValidityCase{"\x80", false}, ValidityCase{"\xc3", false},
                      ValidityCase{"\xc0\xaf", false},          // overlong
                      ValidityCase{"\xe0\x80\xaf", false},      // overlong
                      ValidityCase{"\xed\xa0\x80", false},      // surrogate
                      ValidityCase{"\xf4\x90\x80\x80", false},  // above U+10FFFF
                      ValidityCase{"\xe2\x82", false}, ValidityCase{"\xe2\x28\xa1", false}));

struct TrimCase {
    std::string text;
    std::string expected;
    friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << case_label(c.text); }
};

class TrimWhiteSpaceTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpaceTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_white_space(GetParam().text), GetParam().expected);
}

// Trimming works on whole characters: a multi-byte letter next to a blank stays intact, and a
// zero-width character that is not white space is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpaceTest,
    ::testing::Values(TrimCase{"", ""}, TrimCase{"   ", ""}, TrimCase{" \t a b \r", "a b"},
                      TrimCase{"\v\fx\n", "x"},
                      TrimCase{"\xc2\xa0Time Step\xe3\x80\x80", "Time Step"},  // U+00A0, U+3000
                      TrimCase{"\xe2\x80\x8a\xe2\x80\xa8x\xc2\x85", "x"},  // U+200A U+2028 U+0085
                      TrimCase{"\xe2\x80\x8bx", "\xe2\x80\x8bx"},  // U+200B is no white space
                      TrimCase{"x\xc3\xa9", "x\xc3\xa9"}, TrimCase{"\xc3\xa9 ", "\xc3\xa9"}));

TEST(IsAsciiTest, FindsAHighByteAnywhere) {
    // One high byte is placed at each of the 37 positions in turn, first and last included, so a
    // check that skips any byte fails.
    const std::string plain(37, 'a');
    EXPECT_TRUE(is_ascii(plain));
    for (std::size_t at = 0; at < plain.size(); ++at) {
        std::string text = plain;
        text[at] = '\xc3';
        EXPECT_FALSE(is_ascii(text)) << at;
    }
}

}  // namespace
}  // namespace vaskor
