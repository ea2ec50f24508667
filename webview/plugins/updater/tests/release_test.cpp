/*
 * Tests ReleaseDocument::parse, which reads JSON text into a version, optional notes and date, a
 * per-platform table of package URL and signature, and the raw JSON. Valid documents are checked
 * member by member. package_for throws a message naming the release and the platform when that
 * platform is absent. Invalid documents are parameterised with the exact message that follows the
 * common prefix. A generator builds documents of any nesting depth, to show that 128 levels are
 * read and that a deeper document is refused at the column where level 129 opens.
 */
#include "updater/release.hpp"

#include <gtest/gtest.h>

#include <string>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

TEST(ReleaseDocument, ReadsEveryMember) {
    const auto doc = ReleaseDocument::parse(R"({
        "version": "0.15.0", "notes": "Faster downloads", "date": "2026-12-01T10:00:00Z",
        "platforms": {
            "linux-x86_64": {"url": "https://h.example/a.tar.gz", "signature": "c2ln"},
            "windows-x86_64": {"url": "https://h.example/a.msi", "signature": "d2lu"}},
        "extra": 1})");
    EXPECT_EQ(cli::to_string(doc.version), "0.15.0");
    EXPECT_EQ(doc.notes, "Faster downloads");
    EXPECT_EQ(doc.date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(doc.package_for("linux-x86_64").url, "https://h.example/a.tar.gz");
    EXPECT_EQ(doc.package_for("windows-x86_64").signature, "d2lu");
    // Unknown members such as "extra" are kept in raw rather than refused.
    EXPECT_EQ(doc.raw["extra"], 1);
}

TEST(ReleaseDocument, NotesAndDateMayBeAbsent) {
    const auto doc =
        ReleaseDocument::parse(R"({"version": "1.0.0", "date": null, "platforms": {}})");
    // Absent notes read as an empty string, while a null date leaves date without a value.
    EXPECT_EQ(doc.notes, "");
    EXPECT_FALSE(doc.date.has_value());
}

TEST(ReleaseDocument, AMissingPlatformIsNamed) {
    const auto doc = ReleaseDocument::parse(
        R"({"version": "1.0.0", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})");
    try {
        // package_for must throw for an absent platform; FAIL() is reached only if it returns.
        doc.package_for("linux-x86_64");
        FAIL();
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "release 1.0.0 has no package for linux-x86_64");
    }
}

struct BadDocument {
    const char* body;
    const char* message;
};

class InvalidReleaseDocument : public ::testing::TestWithParam<BadDocument> {};

TEST_P(InvalidReleaseDocument, IsRefusedNamingTheFault) {
    try {
        ReleaseDocument::parse(GetParam().body);
        FAIL() << "accepted " << GetParam().body;
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("invalid release document: ") + GetParam().message);
    }
}

// The second body lacks its closing brace, so a truncated object also counts as not JSON. The
// "1.0" case shows the version parser's own message nested inside the document message.
INSTANTIATE_TEST_SUITE_P(
    Documents, InvalidReleaseDocument,
    ::testing::Values(
        BadDocument{"", "not JSON"},
        BadDocument{R"({"version": "1.0.0", "platforms": {})", "not JSON"},
        BadDocument{R"(["1.0.0"])", "not a JSON object"},
        BadDocument{R"({"platforms": {}})", "missing `version`"},
        BadDocument{R"({"version": 1, "platforms": {}})", "`version` is not a string"},
        BadDocument{
            R"({"version": "1.0", "platforms": {}})",
            "invalid version \"1.0\": unexpected end of input while parsing patch version number"},
        BadDocument{R"({"version": "1.0.0"})", "missing `platforms`"},
        BadDocument{R"({"version": "1.0.0", "platforms": []})", "`platforms` is not an object"},
        BadDocument{R"({"version": "1.0.0", "notes": 3, "platforms": {}})",
                    "`notes` is not a string"},
        BadDocument{R"({"version": "1.0.0", "platforms": {"linux-x86_64": "u"}})",
                    "`platforms.linux-x86_64` is not an object"},
        BadDocument{R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"signature": "s"}}})",
                    "missing `platforms.linux-x86_64.url`"},
        BadDocument{R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
                    "missing `platforms.linux-x86_64.signature`"},
        BadDocument{
            R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "u", "signature": 5}}})",
            "`platforms.linux-x86_64.signature` is not a string"}));

// A release document whose member `x` opens `depth - 1` more levels, each with
// `open`, so that the document is nested `depth` levels deep.
struct Nesting {
    const char* name;
    const char* open;
    const char* close;
    std::size_t depth;
};

// The prefix ends where the value of x begins, so column arithmetic starts from its length.
constexpr const char* kNestingPrefix = R"({"version": "1.0.0", "platforms": {}, "x": )";

std::string nested_release(const Nesting& n) {
    std::string body = kNestingPrefix;
    // Reserves room up front, since the 400,000-level cases would otherwise reallocate many times
    // while growing.
    body.reserve(body.size() + n.depth * (std::string(n.open).size() + 1));
    // The outer object is level 1, so depth - 1 openings make depth levels. For depth 2 with "[",
    // the body ends in "x": [1]}.
    for (std::size_t i = 1; i < n.depth; ++i) body += n.open;
    body += "1";
    for (std::size_t i = 1; i < n.depth; ++i) body += n.close;
    return body + "}";
}

// With 128 levels, x holds 127 nested arrays around the number 1.
TEST(ReleaseDocument, IsReadNestedUpToTheLimit) {
    const auto doc = ReleaseDocument::parse(nested_release({"arrays", "[", "]", 128}));
    const nlohmann::json* value = &doc.raw["x"];
    std::size_t levels = 1;
    // levels starts at 1 for x and rises once per step inward, so 127 steps down to the number
    // give 128.
    while (value->is_array()) {
        value = &value->at(0);
        ++levels;
    }
    EXPECT_EQ(levels, 128u);
    EXPECT_EQ(*value, 1);
}

class DeeplyNestedRelease : public ::testing::TestWithParam<Nesting> {};

TEST_P(DeeplyNestedRelease, IsRefusedWhereItPassesTheLimit) {
    const auto& n = GetParam();
    // The reader stops at the opening of the 129th level, however deep it goes on.
    const auto column = std::string(kNestingPrefix).size() + 127 * std::string(n.open).size() + 1;
    try {
        ReleaseDocument::parse(nested_release(n));
        FAIL() << "accepted " << n.depth << " levels";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "invalid release document: recursion limit exceeded at line 1 column " +
                      std::to_string(column));
    }
}

// The object case uses five-character openings, which checks that the reported column follows the
// opening's length.
INSTANTIATE_TEST_SUITE_P(Depths, DeeplyNestedRelease,
                         ::testing::Values(Nesting{"OneTooMany", "[", "]", 129},
                                           Nesting{"ArraysFarTooDeep", "[", "]", 400000},
                                           Nesting{"ObjectsFarTooDeep", R"({"a":)", "}", 400000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vaskor::updater
