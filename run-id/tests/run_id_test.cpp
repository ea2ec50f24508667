/*
 * Tests parse_run_id and format_run_id through parameterised read and failure tables plus single
 * cases. The single cases cover formatting, round trips, a spot-request value out of range, and
 * the fields of the hex error. Each failure case checks both the error kind and the exact text
 * from format_run_id_error.
 */
#include "run_id.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace vaskor {
namespace {

// Has the same value as RunId::kSpotRequestBase: tag 0x1111 in the top 16 bits.
constexpr std::uint64_t kSpot = 0x1111ULL << 48;

struct ReadCase {
    std::string text;
    std::uint64_t value;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.text; }
};

class RunIdReads : public testing::TestWithParam<ReadCase> {};

TEST_P(RunIdReads, ReadsValue) {
    const auto& c = GetParam();
    auto id = parse_run_id(c.text);
    ASSERT_TRUE(id.has_value()) << c.text << ": " << to_string(id.error());
    EXPECT_EQ(id->value(), c.value) << c.text;
}

// Worked values: "sir-00000010" is 1 × 36 = 36 above the spot base, and "sir-zzzzzzzz" is 36^8 − 1
// = 2821109907455. In the Crockford form, 'a' is 10, so "a1" is 10 × 32 + 1 = 321. 'l', 'L' and
// 'i' read as 1 and 'o' reads as 0. Thirteen characters carry 65 bits, so 'G' (16) shifted by 60
// overflows to 0, 'H' (17) leaves 1 << 60, and "FZZZZZZZZZZZZ" fills all 64 bits. A doubled "vkr-"
// or "sir-" prefix is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunIdReads,
    testing::Values(ReadCase{"vkr-00000000000000ff", 255}, ReadCase{"vkr-00000000000000FF", 255},
                    ReadCase{"vkr-vkr-00000000000000ff", 255},
                    ReadCase{"vkr-0123456789abcdef", 0x0123456789abcdefULL},
                    ReadCase{"vkr-ffffffffffffffff", 0xffffffffffffffffULL},
                    ReadCase{"sir-00000010", kSpot + 36}, ReadCase{"sir-sir-00000010", kSpot + 36},
                    ReadCase{"sir-zzzzzzzz", kSpot + 2821109907455ULL},
                    ReadCase{"vkr_0000000000001", 1}, ReadCase{"vkr_000000000000l", 1},
                    ReadCase{"vkr_000000000000L", 1}, ReadCase{"vkr_000000000000i", 1},
                    ReadCase{"vkr_00000000000o0", 0}, ReadCase{"vkr_000000000000z", 31},
                    ReadCase{"vkr_000000000000Z", 31}, ReadCase{"vkr_00000000000a1", 321},
                    ReadCase{"vkr_00000000000A1", 321},
                    // 20 bytes: only the first 17 are looked at.
                    ReadCase{"vkr_0000000000001???", 1},
                    // The first character's top bit falls off the 64-bit value.
                    ReadCase{"vkr_G000000000000", 0}, ReadCase{"vkr_H000000000000", 1ULL << 60},
                    ReadCase{"vkr_FZZZZZZZZZZZZ", 0xffffffffffffffffULL}));

// The spot form is chosen only when the top 16 bits are exactly 0x1111; 0x1110 in those bits gives
// the hex form.
TEST(RunId, FormatsHexAndSpotRequestForms) {
    EXPECT_EQ(format_run_id(RunId(255)), "vkr-00000000000000ff");
    EXPECT_EQ(format_run_id(RunId(0)), "vkr-0000000000000000");
    EXPECT_EQ(format_run_id(RunId(kSpot + 36)), "sir-00000010");
    EXPECT_EQ(format_run_id(RunId(kSpot)), "sir-00000000");
    // Top bits 0x1110 or 0x1112 are ordinary run ids.
    EXPECT_EQ(format_run_id(RunId(0x1110ULL << 48)), "vkr-1110000000000000");
}

TEST(RunId, RoundTripsItsOwnText) {
    for (const char* text : {"vkr-00000000000000ff", "vkr-deadbeef00c0ffee", "sir-00000010",
                             "sir-zzzzzzzz", "sir-a1b2c3d4"}) {
        auto id = parse_run_id(text);
        ASSERT_TRUE(id.has_value()) << text;
        EXPECT_EQ(format_run_id(*id), text);
    }
}

// The 48 low bits hold values above 36^8 − 1, and only the remainder fits in 8 base-36 digits.
// Reading that text back gives a different value, so this value does not round-trip.
TEST(RunId, SpotRequestLowBitsBeyondRangePrintModulo) {
    auto id = parse_run_id("vkr-1111ffffffffffff");
    ASSERT_TRUE(id.has_value());
    // 0xffffffffffff mod 36^8 = 2185095872511
    const auto text = format_run_id(*id);
    EXPECT_EQ(text, "sir-rvthnxtr");
    auto back = parse_run_id(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_NE(back->value(), id->value());
    EXPECT_EQ(back->value(), kSpot + 2185095872511ULL);
}

// Gives the input, the expected error kind and the expected display text; PrintTo names each case
// by its input.
struct FailCase {
    std::string text;
    RunIdError::Kind kind;
    std::string display;
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.text; }
};

class RunIdFailures : public testing::TestWithParam<FailCase> {};

TEST_P(RunIdFailures, FailsWithDisplayText) {
    const auto& c = GetParam();
    auto id = parse_run_id(c.text);
    ASSERT_FALSE(id.has_value()) << c.text;
    EXPECT_EQ(id.error().kind, c.kind) << c.text;
    EXPECT_EQ(format_run_id_error(id.error()), c.display) << c.text;
}

using K = RunIdError::Kind;
// Hex length checks: 3 and 17 digits are odd, while 4 digits and none are even but not 16. In
// "sir-1234567" followed by a two-byte character there are 9 bytes, so the length check fails;
// with one digit fewer there are 8 bytes, and the character check fails instead. A prefix error
// always names "vkr_". The last case shows that the six-character excerpt counts characters, not
// bytes: it keeps 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunIdFailures,
    testing::Values(
        FailCase{"vkr-123", K::Hex, "Odd number of digits"},
        FailCase{"vkr-1234", K::Hex, "Invalid string length"},
        FailCase{"vkr-", K::Hex, "Invalid string length"},
        FailCase{"vkr-vkr-", K::Hex, "Invalid string length"},
        FailCase{"vkr-00000000000000000", K::Hex, "Odd number of digits"},
        FailCase{"vkr-00000000000000g0", K::Hex, "Invalid character 'g' at position 14"},
        FailCase{"vkr-\\000000000000000", K::Hex, "Invalid character '\\\\' at position 0"},
        FailCase{"vkr-'000000000000000", K::Hex, "Invalid character '\\'' at position 0"},
        FailCase{"vkr-\"000000000000000", K::Hex, "Invalid character '\"' at position 0"},
        FailCase{"vkr-0\n00000000000000", K::Hex, "Invalid character '\\n' at position 1"},
        FailCase{"vkr-0\x7f"
                 "00000000000000",
                 K::Hex, "Invalid character '\\u{7f}' at position 1"},
        // Each byte of a multi-byte character reads as U+0080..U+00FF.
        FailCase{"vkr-\xC3\xA9"
                 "00000000000000",
                 K::Hex, "Invalid character '\xC3\x83' at position 0"},
        FailCase{"vkr-0\xC2\x85"
                 "0000000000000",
                 K::Hex, "Invalid character '\xC3\x82' at position 1"},
        FailCase{"vkr-00000000000000\xC2\x85", K::Hex,
                 "Invalid character '\xC3\x82' at position 14"},
        FailCase{"vkr-000000000000000\xC2", K::Hex, "Invalid character '\xC3\x82' at position 15"},
        FailCase{"sir-0000001A", K::NotLowercaseAlphanumeric, "NotLowercaseAlphanumeric"},
        FailCase{"sir-0000001-", K::NotLowercaseAlphanumeric, "NotLowercaseAlphanumeric"},
        FailCase{"sir-123", K::SpotRequestLength,
                 "there should be 8 ASCII bytes in a spot request id"},
        FailCase{"sir-123456789", K::SpotRequestLength,
                 "there should be 8 ASCII bytes in a spot request id"},
        FailCase{"sir-", K::SpotRequestLength,
                 "there should be 8 ASCII bytes in a spot request id"},
        FailCase{"sir-sir-", K::SpotRequestLength,
                 "there should be 8 ASCII bytes in a spot request id"},
        FailCase{"sir-1234567\xC3\xA9", K::SpotRequestLength,
                 "there should be 8 ASCII bytes in a spot request id"},
        FailCase{"sir-123456\xC3\xA9", K::NotLowercaseAlphanumeric, "NotLowercaseAlphanumeric"},
        FailCase{"vkr_00000000000001", K::Crockford, "Incorrect length."},
        FailCase{"vkr_", K::Crockford, "Incorrect length."},
        FailCase{"vkr_000000000000U", K::Crockford, "Invalid character."},
        FailCase{"vkr_000000000000u", K::Crockford, "Invalid character."},
        FailCase{"vkr_00000000000-0", K::Crockford, "Invalid character."},
        FailCase{"abc", K::InvalidPrefix, "Invalid prefix, started with abc..., expected vkr_"},
        FailCase{"run-123456", K::InvalidPrefix,
                 "Invalid prefix, started with run-12..., expected vkr_"},
        FailCase{"", K::InvalidPrefix, "Invalid prefix, started with ..., expected vkr_"},
        FailCase{"vkr", K::InvalidPrefix, "Invalid prefix, started with vkr..., expected vkr_"},
        FailCase{"VKR-00000000000000ff", K::InvalidPrefix,
                 "Invalid prefix, started with VKR-00..., expected vkr_"},
        FailCase{"Sir-00000010", K::InvalidPrefix,
                 "Invalid prefix, started with Sir-00..., expected vkr_"},
        FailCase{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", K::InvalidPrefix,
                 "Invalid prefix, started with "
                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..., expected vkr_"}));

// The error keeps the raw byte as a character and its index among the digits, 14, not its offset
// 18 in the whole text.
TEST(RunId, HexErrorCarriesByteAndIndex) {
    auto id = parse_run_id("vkr-00000000000000g0");
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().hex, (HexError{HexError::Kind::InvalidHexCharacter, U'g', 14}));
}

}  // namespace
}  // namespace vaskor
