/*
 * Checks parse_account_id on one good id and a table of failures, comparing both the error value
 * and its display text from to_string.
 */
#include "account_id.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vaskor {
namespace {

TEST(AccountId, ReadsEightDigits) {
    auto id = parse_account_id("01234567");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->as_str(), "01234567");
}

struct AccountIdFailure {
    std::string text;
    AccountIdError error;
    std::string display;
    friend void PrintTo(const AccountIdFailure& c, std::ostream* os) { *os << c.text; }
};

class AccountIdFailures : public testing::TestWithParam<AccountIdFailure> {};

TEST_P(AccountIdFailures, FailsWithErrorAndDisplay) {
    const auto& c = GetParam();
    auto id = parse_account_id(c.text);
    ASSERT_FALSE(id.has_value()) << c.text;
    EXPECT_EQ(id.error(), c.error) << c.text;
    EXPECT_EQ(to_string(id.error()), c.display);
}

using K = AccountIdError::Kind;
// The TooShort and TooLong cases give only the kind, leaving character and position at their zero
// defaults. The display puts the offending character in raw, so a space yields three spaces in a
// row. The two-byte U+00E9 is reported at position 3, its byte offset, and shown as its two bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountIdFailures,
    testing::Values(
        AccountIdFailure{"0123456", {K::TooShort}, "AccountId too short, must be 8 digits"},
        AccountIdFailure{"", {K::TooShort}, "AccountId too short, must be 8 digits"},
        AccountIdFailure{"012345678", {K::TooLong}, "AccountId too long, must be 8 digits"},
        // 9 bytes: length is tested before characters.
        AccountIdFailure{"0123456\xC3\xA9", {K::TooLong}, "AccountId too long, must be 8 digits"},
        AccountIdFailure{
            "0123x567", {K::InvalidCharacter, U'x', 4}, "Invalid character x at position 4"},
        // A character error comes before the short-length error.
        AccountIdFailure{
            "12a", {K::InvalidCharacter, U'a', 2}, "Invalid character a at position 2"},
        AccountIdFailure{"012\xC3\xA9",
                         {K::InvalidCharacter, U'\u00E9', 3},
                         "Invalid character \xC3\xA9 at position 3"},
        AccountIdFailure{
            " 1234567", {K::InvalidCharacter, U' ', 0}, "Invalid character   at position 0"}));

}  // namespace
}  // namespace vaskor
