/*
 * Checks char_literal against fixed cases: each named escape, control characters, the two escaped
 * values above 0x9F, and Latin-1 values that are written as UTF-8.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "run_id_error.hpp"

namespace vaskor {
namespace {

struct LiteralCase {
    char32_t character;
    std::string literal;
    // Prints the code point as a number, so test names and failure messages never contain raw
    // control bytes.
    friend void PrintTo(const LiteralCase& c, std::ostream* os) {
        *os << static_cast<std::uint32_t>(c.character);
    }
};

class CharLiteral : public testing::TestWithParam<LiteralCase> {};

TEST_P(CharLiteral, WritesCharacterLiteral) {
    EXPECT_EQ(char_literal(GetParam().character), GetParam().literal);
}

// 0xC3 and 0xFF come out as their two-byte UTF-8 forms, while the quote and the backslash are
// escaped and the double quote is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharLiteral,
    testing::Values(LiteralCase{U'g', "'g'"}, LiteralCase{U' ', "' '"}, LiteralCase{U'"', "'\"'"},
                    LiteralCase{U'\'', "'\\''"}, LiteralCase{U'\\', "'\\\\'"},
                    LiteralCase{U'\0', "'\\0'"}, LiteralCase{U'\t', "'\\t'"},
                    LiteralCase{U'\r', "'\\r'"}, LiteralCase{U'\n', "'\\n'"},
                    LiteralCase{0x01, "'\\u{1}'"}, LiteralCase{0x1B, "'\\u{1b}'"},
                    LiteralCase{0x7F, "'\\u{7f}'"}, LiteralCase{0x85, "'\\u{85}'"},
                    LiteralCase{0x9F, "'\\u{9f}'"}, LiteralCase{0xA0, "'\\u{a0}'"},
                    LiteralCase{0xAD, "'\\u{ad}'"}, LiteralCase{0xC3, "'\xC3\x83'"},
                    LiteralCase{0xFF, "'\xC3\xBF'"}));

}  // namespace
}  // namespace vaskor
