#include "auth/percent_codec.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vaskor::auth {
namespace {

struct EncodeCase {
    std::string input;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.input);
}

class PercentEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncode, EncodesAllButTheUnreservedBytes) {
    EXPECT_EQ(percent_encode(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentEncode,
    ::testing::Values(EncodeCase{"AZaz09-._~", "AZaz09-._~"},
                      EncodeCase{"http://localhost:49152", "http%3A%2F%2Flocalhost%3A49152"},
                      EncodeCase{"openid profile email offline_access User.Read",
                                 "openid%20profile%20email%20offline_access%20User.Read"},
                      EncodeCase{"a+b&c=d%", "a%2Bb%26c%3Dd%25"}, EncodeCase{"\xC3\xA9", "%C3%A9"},
                      EncodeCase{std::string("\0\xFF", 2), "%00%FF"}, EncodeCase{"", ""}));

struct DecodeBytesCase {
    std::string input;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const DecodeBytesCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.input);
}

class PercentDecodeBytes : public ::testing::TestWithParam<DecodeBytesCase> {};

TEST_P(PercentDecodeBytes, DecodesCompleteEscapesOnly) {
    EXPECT_EQ(percent_decode_bytes(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecodeBytes,
    ::testing::Values(DecodeBytesCase{"plain", "plain"}, DecodeBytesCase{"%41%62%2b%2B", "Ab++"},
                      DecodeBytesCase{"100%", "100%"}, DecodeBytesCase{"%4", "%4"},
                      DecodeBytesCase{"%zz%41", "%zzA"}, DecodeBytesCase{"%%41", "%A"},
                      DecodeBytesCase{"%E9", "\xE9"},
                      DecodeBytesCase{"%00", std::string(1, '\0')}));

TEST(PercentDecode, RefusesDecodedBytesThatAreNotUtf8) {
    EXPECT_EQ(percent_decode("%C3%A9t%C3%A9"), std::optional<std::string>("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(percent_decode("%E9"), std::nullopt);
    EXPECT_EQ(percent_decode("caf%C3"), std::nullopt);
}

struct FormValueCase {
    std::string input;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const FormValueCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.input);
}

class DecodeFormValue : public ::testing::TestWithParam<FormValueCase> {};

TEST_P(DecodeFormValue, PlusIsSpaceAndEscapeIsDecoded) {
    EXPECT_EQ(decode_form_value(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeFormValue,
                         ::testing::Values(FormValueCase{"a+b%2Bc", "a b+c"},
                                           FormValueCase{"50%", "50%"}, FormValueCase{"%zz", "%zz"},
                                           FormValueCase{"eyJ.abc-_", "eyJ.abc-_"},
                                           // A complete escape that is not UTF-8 on its own leaves
                                           // the value undecoded, its plus signs already spaces.
                                           FormValueCase{"caf%E9+au+lait", "caf%E9 au lait"},
                                           FormValueCase{"%C3%A9+x", "\xC3\xA9 x"},
                                           FormValueCase{"", ""}));

}  // namespace
}  // namespace vaskor::auth
