/*
 * Tests the percent encoding and decoding helpers with tables of inputs and expected outputs.
 * Encoding escapes every byte outside the unreserved set, decoding turns complete escapes into
 * bytes and leaves broken ones as written, and the form-value decoder turns plus signs into spaces
 * before decoding.
 */
#include "auth/percent_codec.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vaskor::auth {
namespace {

// A text and what the function under test turns it into.
struct TextCase {
    std::string input;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.input);
}

class PercentEncode : public ::testing::TestWithParam<TextCase> {};

TEST_P(PercentEncode, EncodesAllButTheUnreservedBytes) {
    EXPECT_EQ(percent_encode(GetParam().input), GetParam().expected);
}

// Space becomes %20, not a plus, and hex digits come out upper case; NUL and bytes from 0x80 up
// are escaped one byte at a time.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentEncode,
    ::testing::Values(TextCase{"AZaz09-._~", "AZaz09-._~"},
                      TextCase{"http://localhost:49152", "http%3A%2F%2Flocalhost%3A49152"},
                      TextCase{"openid profile email offline_access User.Read",
                               "openid%20profile%20email%20offline_access%20User.Read"},
                      TextCase{"a+b&c=d%", "a%2Bb%26c%3Dd%25"}, TextCase{"\xC3\xA9", "%C3%A9"},
                      TextCase{std::string("\0\xFF", 2), "%00%FF"}, TextCase{"", ""}));

class PercentDecodeBytes : public ::testing::TestWithParam<TextCase> {};

TEST_P(PercentDecodeBytes, DecodesCompleteEscapesOnly) {
    EXPECT_EQ(percent_decode_bytes(GetParam().input), GetParam().expected);
}

// Hex digits of either case decode; a % without two hex digits after it stays as written, so %%41
// keeps the first % and decodes the rest to A.
INSTANTIATE_TEST_SUITE_P(Cases, PercentDecodeBytes,
                         ::testing::Values(TextCase{"plain", "plain"},
                                           TextCase{"%41%62%2b%2B", "Ab++"},
                                           TextCase{"100%", "100%"}, TextCase{"%4", "%4"},
                                           TextCase{"%zz%41", "%zzA"}, TextCase{"%%41", "%A"},
                                           TextCase{"%E9", "\xE9"},
                                           TextCase{"%00", std::string(1, '\0')}));

// Unlike percent_decode_bytes, the result must be UTF-8: a lone escaped byte, or a sequence cut
// off at the end, gives nullopt.
TEST(PercentDecode, RefusesDecodedBytesThatAreNotUtf8) {
    EXPECT_EQ(percent_decode("%C3%A9t%C3%A9"), std::optional<std::string>("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(percent_decode("%E9"), std::nullopt);
    EXPECT_EQ(percent_decode("caf%C3"), std::nullopt);
}

class DecodeFormValue : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeFormValue, PlusIsSpaceAndEscapeIsDecoded) {
    EXPECT_EQ(decode_form_value(GetParam().input), GetParam().expected);
}

// Pluses turn into spaces before escapes are decoded, so a+b%2Bc becomes a b+c and only the
// escaped plus survives as a plus.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeFormValue,
                         ::testing::Values(TextCase{"a+b%2Bc", "a b+c"}, TextCase{"50%", "50%"},
                                           TextCase{"%zz", "%zz"},
                                           TextCase{"eyJ.abc-_", "eyJ.abc-_"},
                                           // A complete escape that is not UTF-8 on its own leaves
                                           // the value undecoded, its plus signs already spaces.
                                           TextCase{"caf%E9+au+lait", "caf%E9 au lait"},
                                           TextCase{"%C3%A9+x", "\xC3\xA9 x"}, TextCase{"", ""}));

}  // namespace
}  // namespace vaskor::auth
