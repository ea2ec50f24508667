/*
 * Checks the UTF-8 helpers: decoding the first character with its byte length, encoding and
 * decoding back, validity, cutting a text to its first characters, and finding and naming the
 * first fault. The table cases run through parameterised suites, and each case prints its own
 * input so that a failure names the text. Every malformed input decodes to kReplacement with
 * length 1, so a reader moves on one byte and goes on. The fault suite also ties is_valid to
 * first_fault, so the two can never disagree on a listed case.
 */
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vaskor::utf8 {
namespace {

// One decoding expectation: the input bytes, the character decode_at should return at index 0, and
// how many bytes it should consume.
struct DecodeCase {
    std::string text;
    char32_t character;
    std::size_t length;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.text; }
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, DecodesFirstCharacter) {
    const auto& c = GetParam();
    // Only the character at index 0 is decoded; any bytes after it are ignored.
    const auto decoded = decode_at(c.text, 0);
    EXPECT_EQ(decoded.character, c.character);
    EXPECT_EQ(decoded.length, c.length);
}

// Every malformed case expects length 1: only the lead byte is consumed, even where the sequence
// is two to four bytes long, as in the overlong, surrogate and above-range cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(DecodeCase{"a", U'a', 1}, DecodeCase{"\xC3\xA9", U'\u00E9', 2},
                    DecodeCase{"\xE2\x82\xAC", U'\u20AC', 3},
                    DecodeCase{"\xF0\x9F\x98\x80", U'\U0001F600', 4},
                    DecodeCase{"\xC3", kReplacement, 1},                // truncated
                    DecodeCase{"\xC0\x80", kReplacement, 1},            // overlong
                    DecodeCase{"\xED\xA0\x80", kReplacement, 1},        // surrogate
                    DecodeCase{"\x80", kReplacement, 1},                // lone continuation
                    DecodeCase{"\xF4\x90\x80\x80", kReplacement, 1}));  // above U+10FFFF

// encode and decode_at must undo each other for a character of each encoded length from one to
// four bytes, and the length check shows that encode writes nothing after the character.
TEST(Utf8, EncodeRoundTrips) {
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        const auto text = encode(c);
        EXPECT_EQ(decode_at(text, 0).character, c);
        EXPECT_EQ(decode_at(text, 0).length, text.size());
    }
}

TEST(Utf8, Validity) {
    EXPECT_TRUE(is_valid("plain \xC3\xA9 \xEF\xBF\xBD"));
    // A byte that never starts a sequence and a sequence cut off by the end of the text each make
    // the whole text invalid.
    EXPECT_FALSE(is_valid("bad \xFF"));
    EXPECT_FALSE(is_valid("\xC3"));
}

TEST(Utf8, FirstCharactersCountsCharactersNotBytes) {
    // The limit counts characters: seven two-byte characters cut to six give twelve bytes, ASCII
    // text cuts at six bytes, and a shorter text comes back whole.
    EXPECT_EQ(first_characters("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6),
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(first_characters("run-123456", 6), "run-12");
    EXPECT_EQ(first_characters("ab", 6), "ab");
    // Invalid bytes are not copied through: the bad byte comes back as a three-byte sequence,
    // which still counts as one character.
    EXPECT_EQ(first_characters("a\xFF", 6), "a\xEF\xBF\xBD");
}

// One expectation for first_fault, where nullopt means the text is valid, together with the
// message fault_message should produce.
struct FaultCase {
    std::string text;
    std::optional<Fault> fault;
    std::string message;  // empty: the text is valid
    friend void PrintTo(const FaultCase& c, std::ostream* os) {
        *os << testing::PrintToString(c.text);
    }
};

class Utf8FirstFault : public testing::TestWithParam<FaultCase> {};

TEST_P(Utf8FirstFault, FindsTheFirstFaultAndNamesIt) {
    const auto& c = GetParam();
    const auto fault = first_fault(c.text);
    EXPECT_EQ(fault, c.fault);
    // is_valid must agree with first_fault on every case, so valid means exactly that no fault is
    // found.
    EXPECT_EQ(is_valid(c.text), !c.fault.has_value());
    if (fault) {
        EXPECT_EQ(fault_message(*fault), c.message);
    }
}

// Fault pairs the index of the first bad byte with the length of the bad sequence, and a missing
// length means the text ended inside a sequence, which gets the separate incomplete message. The
// index counts bytes, not characters: a two-byte character and ten digits put the stray byte at
// 12. A lead followed by a byte that cannot continue it reports the bytes so far, so "x\xE2\x82("
// gives 2 from index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8FirstFault,
    testing::Values(
        FaultCase{"", std::nullopt, ""},
        FaultCase{"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD", std::nullopt, ""},
        FaultCase{"\xF4\x8F\xBF\xBF\xED\x9F\xBF", std::nullopt, ""},  // U+10FFFF, U+D7FF
        // Past the eight-byte steps over plain text, and after a character.
        FaultCase{"0123456789abcdef\xFF", Fault{16, 1},
                  "invalid utf-8 sequence of 1 bytes from index 16"},
        FaultCase{"\xC3\xA9"
                  "0123456789\x80",
                  Fault{12, 1}, "invalid utf-8 sequence of 1 bytes from index 12"},
        FaultCase{"\xC0\xAF", Fault{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},
        FaultCase{"\xE0\x9F\xBF", Fault{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},
        FaultCase{"\xED\xA0\x80", Fault{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},
        FaultCase{"\xF0\x8F\xBF\xBF", Fault{0, 1},
                  "invalid utf-8 sequence of 1 bytes from index 0"},
        FaultCase{"\xF4\x90\x80\x80", Fault{0, 1},
                  "invalid utf-8 sequence of 1 bytes from index 0"},
        FaultCase{"x\xE2\x82(", Fault{1, 2}, "invalid utf-8 sequence of 2 bytes from index 1"},
        FaultCase{"\xF0\x9F\x98(", Fault{0, 3}, "invalid utf-8 sequence of 3 bytes from index 0"},
        FaultCase{"ok\xE2\x82", Fault{2, std::nullopt},
                  "incomplete utf-8 byte sequence from index 2"},
        FaultCase{"\xF0", Fault{0, std::nullopt}, "incomplete utf-8 byte sequence from index 0"}));

}  // namespace
}  // namespace vaskor::utf8
