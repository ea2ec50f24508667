/*
 * Checks parse_chid against texts it must accept and texts it must reject. Accepted texts include
 * the empty string, exactly 50 bytes, multi-byte UTF-8 and punctuation other than "." and space,
 * and each must read back unchanged through as_str. Each failure case fixes both the error value
 * and its display text. PrintTo makes gtest name a case by its input text.
 */
#include "chid.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vaskor {
namespace {

TEST(Chid, AcceptsTextsUpToFiftyBytes) {
    for (const std::string& text : {std::string(50, 'a'), std::string(), std::string("Room_Fire-2"),
                                    std::string("\xC3\xA9t\xC3\xA9"), std::string("a/b,c;d")}) {
        auto chid = parse_chid(text);
        ASSERT_TRUE(chid.has_value()) << text;
        EXPECT_EQ(chid->as_str(), text);
    }
}

struct FailCase {
    std::string text;
    ChidError error;
    std::string display;
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.text; }
};

class ChidFailures : public testing::TestWithParam<FailCase> {};

TEST_P(ChidFailures, FailsWithDisplayText) {
    const auto& c = GetParam();
    auto chid = parse_chid(c.text);
    ASSERT_FALSE(chid.has_value()) << c.text;
    EXPECT_EQ(chid.error(), c.error);
    EXPECT_EQ(to_string(chid.error()), c.display);
}

using K = ChidError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, ChidFailures,
    testing::Values(
        FailCase{std::string(51, 'a'), {K::TooLong}, "CHID too long"},
        // Length is tested first.
        FailCase{std::string(51, '.'), {K::TooLong}, "CHID too long"},
        FailCase{"my model", {K::InvalidCharacter, U' ', 2}, "Invalid character   at position 2"},
        FailCase{"room.fds", {K::InvalidCharacter, U'.', 4}, "Invalid character . at position 4"},
        FailCase{"\xC3\xA9.x", {K::InvalidCharacter, U'.', 2}, "Invalid character . at position 2"},
        FailCase{"a b.c", {K::InvalidCharacter, U' ', 1}, "Invalid character   at position 1"}));

}  // namespace
}  // namespace vaskor
