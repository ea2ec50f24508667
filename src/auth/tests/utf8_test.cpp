/*
 * Checks check_utf8 against a table of byte strings, each paired with the error expected at its
 * first fault, or with none for valid input. It also checks the wording of Utf8Error messages. A
 * Utf8Error holds the index where the bad sequence starts and that sequence's length, with no
 * length when the input ends in the middle of a character.
 */
#include "auth/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vaskor::auth {
namespace {

struct Utf8Case {
    std::string bytes;
    // No value means the bytes are expected to be valid UTF-8.
    std::optional<Utf8Error> expected;
};

// Names the case in test listings.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.bytes);
}

class CheckUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(CheckUtf8, FindsTheFirstFault) {
    EXPECT_EQ(check_utf8(GetParam().bytes), GetParam().expected);
}

// Literals are split before "A" because a hex escape takes every following hex digit, so "\x82A"
// would be one escape instead of 0x82 then 'A'. In "x\xE2\x82" "A" the two-byte prefix starting at
// index 1 is the bad sequence, giving {1, 2}.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckUtf8,
    ::testing::Values(Utf8Case{"abc", std::nullopt}, Utf8Case{"", std::nullopt},
                      Utf8Case{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
                      Utf8Case{"abcde\xFF", Utf8Error{5, 1}}, Utf8Case{"ab\x80", Utf8Error{2, 1}},
                      // Overlong forms and surrogates are refused at the second byte.
                      Utf8Case{"\xC0\xAF", Utf8Error{0, 1}},
                      Utf8Case{"\xE0\x80\x80", Utf8Error{0, 1}},
                      Utf8Case{"\xED\xA0\x80", Utf8Error{0, 1}},
                      Utf8Case{"\xF4\x90\x80\x80", Utf8Error{0, 1}},
                      Utf8Case{"x\xE2\x82"
                               "A",
                               Utf8Error{1, 2}},
                      Utf8Case{"\xF0\x9F\x98"
                               "A",
                               Utf8Error{0, 3}},
                      // Input that ends in the middle of a character is incomplete.
                      Utf8Case{"ok\xE2\x82", Utf8Error{2, std::nullopt}},
                      Utf8Case{"\xF0", Utf8Error{0, std::nullopt}}));

// Each error kind has its own wording: the incomplete form names only the index, with no length.
TEST(Utf8Error, MessagesNameLengthAndIndex) {
    EXPECT_EQ((Utf8Error{5, 1}).message(), "invalid utf-8 sequence of 1 bytes from index 5");
    EXPECT_EQ((Utf8Error{2, std::nullopt}).message(),
              "incomplete utf-8 byte sequence from index 2");
}

}  // namespace
}  // namespace vaskor::auth
