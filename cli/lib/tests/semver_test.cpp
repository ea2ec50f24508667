/*
 * Tests the semantic-version parser and precedence comparison declared in semver.hpp. Each test
 * turns text into a SemVer, then checks one of three things: the ordering compare_precedence
 * returns, that to_string writes back the same text, or the exact error message parse_semver
 * gives. The helpers parsed and name let the ordering tests stay short and keep going when parsing
 * fails.
 */
#include "semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaskor::cli {
namespace {

// Parses text that the test expects to be valid. A parse error adds a non-fatal failure and
// returns a default SemVer, so the loop reports every bad entry instead of stopping at the first.
SemVer parsed(const std::string& text) {
    auto version = parse_semver(text);
    if (!version) ADD_FAILURE() << text << ": " << version.error();
    return version ? *version : SemVer{};
}

// Turns the ordering into a word so EXPECT_STREQ can print a readable mismatch. std::weak_ordering
// can only be compared against the literal 0.
const char* name(std::weak_ordering order) {
    if (order == 0) return "equivalent";
    return order < 0 ? "less" : "greater";
}

// Every version is lower than each one after it.
TEST(SemVerPrecedence, OrdersAListEveryPairBothWays) {
    // The order expected here: numeric pre-release identifiers compare by value (2 before 10) and
    // come before alphanumeric ones. "B" comes before "alpha" because ASCII uppercase sorts lower.
    // A pre-release sorts below its plain release, so 1.0.0-rc.1 is below 1.0.0.
    const std::vector<std::string> ordered = {"0.14.1",
                                              "0.14.10",
                                              "1.0.0-0",
                                              "1.0.0-2",
                                              "1.0.0-10",
                                              "1.0.0-B",
                                              "1.0.0-alpha",
                                              "1.0.0-alpha.1",
                                              "1.0.0-alpha.9",
                                              "1.0.0-alpha.10",
                                              "1.0.0-alpha.beta",
                                              "1.0.0-beta",
                                              "1.0.0-beta.2",
                                              "1.0.0-beta.11",
                                              "1.0.0-rc.1",
                                              "1.0.0",
                                              "1.0.1",
                                              "1.9.0",
                                              "1.10.0",
                                              "1.11.0",
                                              "1.99.99",
                                              "2.0.0-0",
                                              "2.0.0",
                                              "10.0.0"};
    // Checks every pair, not only neighbours, so a comparison that breaks transitivity is still
    // caught. With 24 entries this gives 276 pairs, each checked in both directions.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            const auto lower = parsed(ordered[i]);
            const auto higher = parsed(ordered[j]);
            EXPECT_STREQ(name(compare_precedence(lower, higher)), "less")
                << ordered[i] << " vs " << ordered[j];
            EXPECT_STREQ(name(compare_precedence(higher, lower)), "greater")
                << ordered[j] << " vs " << ordered[i];
        }
    }
}

// One comparison case. The test also runs it with a and b swapped.
struct PrecedenceCase {
    std::string a;
    std::string b;
    std::string expected;  // compare_precedence(a, b): "less", "equivalent" or "greater"
    // gtest uses this to name the case in its output, for example "1.0.0-a.b vs 1.0.0-a-b",
    // instead of dumping raw bytes.
    friend void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }
};

class SemVerPrecedencePairs : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(SemVerPrecedencePairs, ComparesAsExpectedFromBothSides) {
    const auto& c = GetParam();
    // Swapping the operands turns less into greater and greater into less; equivalent stays the
    // same. So {"1.0.0+999", "1.0.1+0", "less"} also checks that the reversed call gives
    // "greater".
    const auto mirrored = c.expected == "less"      ? "greater"
                          : c.expected == "greater" ? "less"
                                                    : c.expected;
    EXPECT_EQ(name(compare_precedence(parsed(c.a), parsed(c.b))), c.expected);
    EXPECT_EQ(name(compare_precedence(parsed(c.b), parsed(c.a))), mirrored);
}

// There are ten cases, so twenty comparisons run in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerPrecedencePairs,
    testing::Values(
        // Build metadata takes no part in the order.
        PrecedenceCase{"1.0.0+a", "1.0.0+b", "equivalent"},
        PrecedenceCase{"1.0.0-rc.1+x", "1.0.0-rc.1", "equivalent"},
        PrecedenceCase{"1.0.0-rc.1+zzz", "1.0.0+aaa", "less"},
        PrecedenceCase{"1.0.0+999", "1.0.1+0", "less"},
        // Numeric identifiers beyond any machine integer still compare as numbers.
        PrecedenceCase{"1.0.0-18446744073709551616", "1.0.0-18446744073709551615", "greater"},
        PrecedenceCase{"1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000", "less"},
        // "-" belongs to the identifier; only "." separates identifiers.
        PrecedenceCase{"1.0.0-a.b", "1.0.0-a-b", "less"},
        PrecedenceCase{"1.0.0-1a", "1.0.0-1", "greater"},
        PrecedenceCase{"1.0.0-x.7.z.92", "1.0.0-x.7.z.92", "equivalent"},
        PrecedenceCase{"18446744073709551615.0.0", "18446744073709551614.99.99", "greater"}));

// Texts a release server may send, read and written back unchanged.
class SemVerRoundTrip : public testing::TestWithParam<std::string> {};

// ASSERT stops the test on a parse error, so *version is never dereferenced when it is empty.
TEST_P(SemVerRoundTrip, WritesBackTheSameText) {
    auto version = parse_semver(GetParam());
    ASSERT_TRUE(version.has_value()) << GetParam() << ": " << version.error();
    EXPECT_EQ(to_string(*version), GetParam());
}

// These texts include runs of hyphens, all-digit build metadata and mixed-case build metadata.
// to_string must write each one back byte for byte.
INSTANTIATE_TEST_SUITE_P(Texts, SemVerRoundTrip,
                         testing::Values("0.14.1", "1.0.0-alpha", "1.0.0-x.7.z.92",
                                         "1.0.0-x-y-z.--", "1.0.0+20130313144700",
                                         "1.0.0-beta+exp.sha.5114f85",
                                         "1.0.0+21AF26D3---117B344092BD"));

// The error field is compared for exact equality, so any change to the parser's message wording
// must be mirrored here.
struct SemVerFailure {
    std::string text;
    std::string error;
    // The quotes make the leading space in " 1.2.3" visible in test output.
    friend void PrintTo(const SemVerFailure& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class SemVerRefused : public testing::TestWithParam<SemVerFailure> {};

TEST_P(SemVerRefused, SaysWhatIsWrong) {
    auto version = parse_semver(GetParam().text);
    // gtest evaluates the streamed message only when the assertion fails, which here means version
    // holds a value. That makes the dereference inside the message valid.
    ASSERT_FALSE(version.has_value()) << GetParam().text << " read as " << to_string(*version);
    EXPECT_EQ(version.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SemVerRefused,
    testing::Values(
        SemVerFailure{"1.2.3.4", "unexpected character '.' after patch version number"},
        SemVerFailure{"1.2.03", "invalid leading zero in patch version number"},
        SemVerFailure{" 1.2.3", "unexpected character ' ' while parsing major version number"},
        SemVerFailure{"-1.2.3", "unexpected character '-' while parsing major version number"},
        SemVerFailure{"1.2.-3", "unexpected character '-' while parsing patch version number"},
        SemVerFailure{"1.2.3-a_b", "unexpected character '_' while parsing pre-release identifier"},
        SemVerFailure{"1.2.3-beta!",
                      "unexpected character '!' while parsing pre-release identifier"},
        SemVerFailure{"1.2.3-a.", "unexpected end of input while parsing pre-release identifier"},
        SemVerFailure{"1.2.3+a..b", "empty identifier segment in build metadata"},
        SemVerFailure{"1.2.3+a+b", "unexpected character '+' while parsing build metadata"},
        SemVerFailure{std::string("1.2.3+a\0b", 9),
                      "unexpected character 0 (byte) after patch version number"}));

}  // namespace
}  // namespace vaskor::cli
