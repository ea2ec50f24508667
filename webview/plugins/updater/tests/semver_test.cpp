/*
 * Tests Version::parse and version ordering against semantic-versioning rules. Valid texts must
 * print back unchanged, including prerelease and build parts and the largest 64-bit major number.
 * Invalid texts must throw an UpdateError that quotes the text. The ordering tests walk a chain
 * where each version is lower than the next, and check that build metadata is ignored and that
 * numeric identifiers compare as numbers.
 */
#include "updater/semver.hpp"

#include <gtest/gtest.h>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

class ValidVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(ValidVersion, ParsesAndPrintsTheSameText) {
    // The round trip shows that parse keeps prerelease and build text exactly, including leading
    // zeros in build metadata such as "+001".
    EXPECT_EQ(Version::parse(GetParam()).to_string(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, ValidVersion,
                         ::testing::Values("0.14.1", "0.0.0", "10.20.30", "1.0.0-alpha",
                                           "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
                                           "1.0.0-x-y-z.--", "1.0.0+20130313144700",
                                           "1.0.0-beta+exp.sha.5114f85",
                                           "1.0.0+21AF26D3---117B344092BD", "1.0.0+001",
                                           "18446744073709551615.0.0"));

class InvalidVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidVersion, IsRefusedNamingTheText) {
    try {
        Version::parse(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("invalid version \"") + GetParam() + "\"");
    }
}

// Leading zeros are refused in the three numbers and in numeric prerelease identifiers, though
// build metadata allows them. 18446744073709551616 is one past the 64-bit maximum accepted among
// the valid texts.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidVersion,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03",
                                           "v1.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b",
                                           "1.2.3-a_b", "1.2.3+a..b", " 1.2.3", "1.2.3 ", "-1.2.3",
                                           "1.2.-3", "18446744073709551616.0.0", "1.2.3-beta!"));

// Each version is lower than the next.
TEST(VersionPrecedence, FollowsTheSemanticVersioningOrder) {
    const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.9.0",       "1.10.0",        "1.11.0",
                             "2.0.0-0",     "2.0.0",         "10.0.0"};
    // i + 1 < size visits each adjacent pair once, and checking both < and > exercises both
    // operators.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const auto lower = Version::parse(ordered[i]);
        const auto higher = Version::parse(ordered[i + 1]);
        EXPECT_LT(lower, higher) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(higher, lower) << ordered[i + 1] << " > " << ordered[i];
    }
}

TEST(VersionPrecedence, IgnoresBuildMetadata) {
    EXPECT_EQ(Version::parse("1.0.0+a"), Version::parse("1.0.0+b"));
    EXPECT_EQ(Version::parse("1.0.0-rc.1+x"), Version::parse("1.0.0-rc.1"));
    // Build metadata only stops mattering for equality: a prerelease still sorts below its release
    // whatever either build text says.
    EXPECT_LT(Version::parse("1.0.0-rc.1+zzz"), Version::parse("1.0.0+aaa"));
}

TEST(VersionPrecedence, ComparesNumericIdentifiersAsNumbers) {
    EXPECT_LT(Version::parse("1.0.0-2"), Version::parse("1.0.0-10"));
    // A numeric identifier sorts below any alphanumeric one, and 2 < 10 shows numbers are not
    // compared as text.
    EXPECT_LT(Version::parse("1.0.0-10"), Version::parse("1.0.0-a"));
    EXPECT_LT(Version::parse("1.0.0-B"), Version::parse("1.0.0-a"));  // ASCII order
    EXPECT_LT(Version::parse("0.14.1"), Version::parse("0.14.10"));
}

}  // namespace
}  // namespace vaskor::updater
