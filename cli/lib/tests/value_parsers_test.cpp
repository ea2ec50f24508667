/*
 * Table-driven checks of the command-line value parsers for RFC 3339 timestamps, UUIDs, IP
 * addresses and semantic versions. Each parser returns a result that holds either the parsed value
 * or an error string. Each suite runs one test body over a list of cases. The reading suites
 * compare the parsed fields, or the text that to_string writes back, and the failure suites
 * compare the exact error message. The PrintTo friends make gtest name a failing case by its input
 * text instead of dumping the struct's bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "date_time.hpp"
#include "ip_address.hpp"
#include "semver.hpp"
#include "uuid.hpp"

namespace vaskor::cli {
namespace {

using namespace std::chrono;

// Midnight UTC of a civil date: year{y} / m / d builds a year_month_day, so day(2024, 2, 29) is
// the leap day, and the expected instants below add hours and minutes to it.
sys_days day(int y, unsigned m, unsigned d) {
    return sys_days(year{y} / m / d);
}

// One accepted timestamp. utc is the instant with the offset removed and the fraction dropped,
// nanosecond is the fraction truncated to nine digits, and offset_seconds is the written offset,
// negative west of UTC.
struct DateTimeCase {
    std::string text;
    sys_seconds utc;
    std::uint32_t nanosecond;
    std::int32_t offset_seconds;
    friend void PrintTo(const DateTimeCase& c, std::ostream* os) { *os << c.text; }
};

class Rfc3339Reads : public testing::TestWithParam<DateTimeCase> {};

TEST_P(Rfc3339Reads, ReadsInstantAndOffset) {
    const auto& c = GetParam();
    auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->utc, c.utc) << c.text;
    EXPECT_EQ(parsed->nanosecond, c.nanosecond) << c.text;
    EXPECT_EQ(parsed->offset_seconds, c.offset_seconds) << c.text;
}

// The expected utc is local time minus the offset, so "12:30:00+02:00" is 10:30 UTC.
// "00:15:00-05:30" becomes 00:15 + 5:30 = 05:45, with offset -(5*3600 + 30*60) = -19800.
// Lower-case t and z and a space separator are accepted, digits past the ninth fraction digit are
// dropped, and second 60 rolls over to midnight of the next day.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Reads,
    testing::Values(
        DateTimeCase{"2024-05-01T12:30:00Z", day(2024, 5, 1) + 12h + 30min, 0, 0},
        DateTimeCase{"2024-05-01t12:30:00z", day(2024, 5, 1) + 12h + 30min, 0, 0},
        DateTimeCase{"2024-05-01 12:30:00+00:00", day(2024, 5, 1) + 12h + 30min, 0, 0},
        DateTimeCase{"2024-05-01T12:30:00+02:00", day(2024, 5, 1) + 10h + 30min, 0, 7200},
        DateTimeCase{"2024-05-01T00:15:00-05:30", day(2024, 5, 1) + 5h + 45min, 0, -19800},
        DateTimeCase{"2024-02-29T23:59:59.5Z", day(2024, 2, 29) + 23h + 59min + 59s, 500000000, 0},
        DateTimeCase{"2024-01-01T00:00:00.123456789123Z", day(2024, 1, 1), 123456789, 0},
        DateTimeCase{"2016-12-31T23:59:60Z", day(2017, 1, 1), 0, 0},
        // The whole four-digit year range, beyond what 64-bit nanoseconds hold.
        DateTimeCase{"0000-01-01T00:00:00Z", day(0, 1, 1), 0, 0},
        DateTimeCase{"9999-12-31T23:59:59.999999999-23:59",
                     day(9999, 12, 31) + 23h + 59min + 59s + 23h + 59min, 999999999, -86340}));

struct FailCase {
    std::string text;
    std::string error;
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.text; }
};

class Rfc3339Failures : public testing::TestWithParam<FailCase> {};

TEST_P(Rfc3339Failures, FailsWithMessage) {
    auto parsed = parse_rfc3339(GetParam().text);
    ASSERT_FALSE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(parsed.error(), GetParam().error) << GetParam().text;
}

// The messages separate four cases: input that runs out (no offset, no seconds), a wrong character
// where a fixed form is required (empty fraction, one-digit month, offset without a colon), bytes
// left after a whole timestamp, and fields that parse but name no real time, such as 29 February
// of a non-leap year or an offset of 24 hours.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Failures,
    testing::Values(FailCase{"", "premature end of input"},
                    FailCase{"2024-05-01", "premature end of input"},
                    FailCase{"2024-05-01T12:30:00", "premature end of input"},
                    FailCase{"2024-05-01T12:30", "premature end of input"},
                    FailCase{"2024-05-01T12:30:00.Z", "input contains invalid characters"},
                    FailCase{"2024-05-01X12:30:00Z", "input contains invalid characters"},
                    FailCase{"2024-5-01T12:30:00Z", "input contains invalid characters"},
                    FailCase{"2024-05-01T12:30:00+0200", "input contains invalid characters"},
                    FailCase{"2024-05-01T12:30:00Z ", "trailing input"},
                    FailCase{"2023-02-29T12:30:00Z", "input is out of range"},
                    FailCase{"2024-13-01T12:30:00Z", "input is out of range"},
                    FailCase{"2024-05-01T24:00:00Z", "input is out of range"},
                    FailCase{"2024-05-01T12:60:00Z", "input is out of range"},
                    FailCase{"2024-05-01T12:30:61Z", "input is out of range"},
                    FailCase{"2024-05-01T12:30:00+24:00", "input is out of range"}));

// The form every accepted UUID spelling must write back as: lower-case hex in 8-4-4-4-12 groups.
constexpr std::string_view kUuidText = "67e55044-10b1-426f-9247-bb680e5fe0c8";

class UuidForms : public testing::TestWithParam<std::string> {};

TEST_P(UuidForms, ReadsEveryUsualForm) {
    auto uuid = parse_uuid(GetParam());
    ASSERT_TRUE(uuid.has_value()) << GetParam() << ": " << uuid.error();
    EXPECT_EQ(to_string(*uuid), kUuidText);
}

// Upper case, no hyphens, braces and the urn:uuid: prefix must all parse to the same value, so
// to_string gives kUuidText for each.
INSTANTIATE_TEST_SUITE_P(Cases, UuidForms,
                         testing::Values("67e55044-10b1-426f-9247-bb680e5fe0c8",
                                         "67E55044-10B1-426F-9247-BB680E5FE0C8",
                                         "67e5504410b1426f9247bb680e5fe0c8",
                                         "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
                                         "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"));

class UuidFailures : public testing::TestWithParam<FailCase> {};

TEST_P(UuidFailures, FailsWithMessage) {
    auto uuid = parse_uuid(GetParam().text);
    ASSERT_FALSE(uuid.has_value()) << GetParam().text;
    EXPECT_EQ(uuid.error(), GetParam().error) << GetParam().text;
}

// Lengths count the whole input, braces included, so an opening brace with no closing one reports
// 37. Character positions are 1-based over the whole input: a bad last character of a bare UUID is
// at 36, and inside braces it is at 37. A 36-character input with misplaced hyphens fails at the
// ninth character, where the first hyphen is required, here `1`.
INSTANTIATE_TEST_SUITE_P(
    Cases, UuidFailures,
    testing::Values(FailCase{"", "invalid length: expected 32 or 36 UUID characters, found 0"},
                    FailCase{"67e55044-10b1-426f-9247-bb680e5fe0c",
                             "invalid length: expected 32 or 36 UUID characters, found 35"},
                    FailCase{"67e55044-10b1-426f-9247-bb680e5fe0cg",
                             "invalid character: expected [0-9a-fA-F-] in a UUID, found `g` at 36"},
                    FailCase{"67e55044x10b1-426f-9247-bb680e5fe0c8",
                             "invalid character: expected [0-9a-fA-F-] in a UUID, found `x` at 9"},
                    FailCase{"67e5504410b1-426f-9247-bb680e5fe0c8-",
                             "invalid character: expected [0-9a-fA-F-] in a UUID, found `1` at 9"},
                    FailCase{"{67e55044-10b1-426f-9247-bb680e5fe0cg}",
                             "invalid character: expected [0-9a-fA-F-] in a UUID, found `g` at 37"},
                    FailCase{"{67e55044-10b1-426f-9247-bb680e5fe0c8",
                             "invalid length: expected 32 or 36 UUID characters, found 37"}));

// The high nibble of byte 6 carries the version, and the top two bits of byte 8 carry the variant
// (binary 10), which the shift and mask pick out; two fresh values are expected to differ.
TEST(Uuid, NewV4IsRandomVersionFour) {
    const auto a = new_v4_uuid();
    const auto b = new_v4_uuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.bytes[6] >> 4, 4);       // version 4
    EXPECT_EQ(a.bytes[8] & 0xC0, 0x80);  // RFC 4122 variant
    EXPECT_EQ(to_string(a).size(), 36U);
}

// canonical is to_string's output, which may differ from the input: hex is lower-cased and zero
// groups are compressed to ::.
struct IpCase {
    std::string text;
    IpAddress::Family family;
    std::string canonical;
    friend void PrintTo(const IpCase& c, std::ostream* os) { *os << c.text; }
};

class IpReads : public testing::TestWithParam<IpCase> {};

TEST_P(IpReads, ReadsV4AndV6) {
    auto address = parse_ip_address(GetParam().text);
    ASSERT_TRUE(address.has_value()) << GetParam().text;
    EXPECT_EQ(address->family, GetParam().family);
    EXPECT_EQ(to_string(*address), GetParam().canonical);
}

// "2001:DB8:0:0:0:0:0:1" checks that the IPv6 writer lower-cases the hex and collapses the six
// zero groups to ::, while an IPv4-mapped address keeps its dotted tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, IpReads,
    testing::Values(IpCase{"10.0.0.7", IpAddress::Family::V4, "10.0.0.7"},
                    IpCase{"255.255.255.255", IpAddress::Family::V4, "255.255.255.255"},
                    IpCase{"2001:db8::1", IpAddress::Family::V6, "2001:db8::1"},
                    IpCase{"2001:DB8:0:0:0:0:0:1", IpAddress::Family::V6, "2001:db8::1"},
                    IpCase{"::ffff:10.0.0.1", IpAddress::Family::V6, "::ffff:10.0.0.1"},
                    IpCase{"::", IpAddress::Family::V6, "::"}));

class IpFailures : public testing::TestWithParam<std::string> {};

// Every failure has the same message, so these cases test only rejection, not which rule failed.
TEST_P(IpFailures, FailsWithMessage) {
    auto address = parse_ip_address(GetParam());
    ASSERT_FALSE(address.has_value()) << GetParam();
    EXPECT_EQ(address.error(), "invalid IP address syntax");
}

// Rejected forms include a host name, three octets, an octet above 255, a leading zero,
// surrounding spaces, a zone suffix and nine groups. The last case is built with an explicit
// length of 9 so the trailing NUL byte stays in the input; a plain literal would end before it.
INSTANTIATE_TEST_SUITE_P(Cases, IpFailures,
                         testing::Values("", "example.com", "10.0.0", "10.0.0.256", "010.0.0.1",
                                         " 10.0.0.1", "10.0.0.1 ", "fe80::1%eth0",
                                         "1:2:3:4:5:6:7:8:9", std::string("10.0.0.1\0", 9)));

// version holds major, minor, patch, pre-release and build metadata in that order, with an empty
// string meaning absent.
struct SemVerCase {
    std::string text;
    SemVer version;
    friend void PrintTo(const SemVerCase& c, std::ostream* os) { *os << c.text; }
};

class SemVerReads : public testing::TestWithParam<SemVerCase> {};

// Writing the parsed version back must give the input text exactly, so every case here is already
// in canonical form.
TEST_P(SemVerReads, ReadsAndWritesBack) {
    auto version = parse_semver(GetParam().text);
    ASSERT_TRUE(version.has_value()) << GetParam().text << ": " << version.error();
    EXPECT_EQ(*version, GetParam().version);
    EXPECT_EQ(to_string(*version), GetParam().text);
}

// The last case is 2^64 - 1, the largest major number a uint64 holds; the failure list shows that
// one more is rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerReads,
    testing::Values(SemVerCase{"6.8.0", {6, 8, 0, "", ""}}, SemVerCase{"0.0.0", {0, 0, 0, "", ""}},
                    SemVerCase{"10.20.30", {10, 20, 30, "", ""}},
                    SemVerCase{"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
                    SemVerCase{"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
                    SemVerCase{"1.0.0-x-y.0a", {1, 0, 0, "x-y.0a", ""}},
                    SemVerCase{"1.0.0+001.sha-5114f85", {1, 0, 0, "", "001.sha-5114f85"}},
                    SemVerCase{"1.0.0-rc.1+build.1", {1, 0, 0, "rc.1", "build.1"}},
                    SemVerCase{"18446744073709551615.0.0", {UINT64_MAX, 0, 0, "", ""}}));

class SemVerFailures : public testing::TestWithParam<FailCase> {};

TEST_P(SemVerFailures, FailsWithMessage) {
    auto version = parse_semver(GetParam().text);
    ASSERT_FALSE(version.has_value()) << GetParam().text;
    EXPECT_EQ(version.error(), GetParam().error) << GetParam().text;
}

// The messages name the part being parsed: "6" and "6." both stop while reading the minor number.
// Numeric parts and numeric pre-release identifiers reject a leading zero, though "0.3.7" above
// shows a lone 0 is allowed. Build metadata keeps leading zeros, as "001" above shows, but rejects
// '_'.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerFailures,
    testing::Values(
        FailCase{"6.8", "unexpected end of input while parsing patch version number"},
        FailCase{"6", "unexpected end of input while parsing minor version number"},
        FailCase{"", "empty string, expected a semver version"},
        FailCase{"6.", "unexpected end of input while parsing minor version number"},
        FailCase{"v6.8.0", "unexpected character 'v' while parsing major version number"},
        FailCase{"6.8.0 ", "unexpected character ' ' after patch version number"},
        FailCase{"6,8.0", "unexpected character ',' after major version number"},
        FailCase{"06.8.0", "invalid leading zero in major version number"},
        FailCase{"6.08.0", "invalid leading zero in minor version number"},
        FailCase{"1.0.0-01", "invalid leading zero in pre-release identifier"},
        FailCase{"1.0.0-", "unexpected end of input while parsing pre-release identifier"},
        FailCase{"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
        FailCase{"1.0.0+", "unexpected end of input while parsing build metadata"},
        FailCase{"1.0.0+a_b", "unexpected character '_' while parsing build metadata"},
        FailCase{"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"}));

}  // namespace
}  // namespace vaskor::cli
