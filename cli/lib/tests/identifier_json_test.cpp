/*
 * Checks that each identifier type read through parse_json accepts its JSON string form, and that
 * wrong JSON kinds or malformed text yield an error whose to_string text ends with the reader's
 * line and column. read_as picks the type by name and turns the result into either "(read)" or
 * that text, so each case is one string comparison. The parameterized suite runs every
 * IdentifierCase through that single test.
 */
#include "identifier_json.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vaskor::cli {
namespace {

struct IdentifierCase {
    std::string type;
    std::string text;
    std::string error;  // full display with position
    // gtest calls PrintTo to name a failing parameter, so a failure shows the type and the input
    // text instead of raw bytes.
    friend void PrintTo(const IdentifierCase& c, std::ostream* os) {
        *os << c.type << " " << c.text;
    }
};

std::string read_as(const std::string& type, const std::string& text) {
    // Collapses any parse result to a single string so cases of different identifier types can
    // share one expected-text field.
    auto message = [](const auto& result) {
        return result.has_value() ? std::string("(read)") : result.error().to_string();
    };
    if (type == "RunId") return message(parse_json<RunId>(text));
    if (type == "SnapshotId") return message(parse_json<SnapshotId>(text));
    if (type == "AccountId") return message(parse_json<AccountId>(text));
    if (type == "Chid") return message(parse_json<Chid>(text));
    // Any type name not matched above falls through to InstanceType.
    return message(parse_json<InstanceType>(text));
}

class IdentifierJson : public testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierJson, ReadsOnlyStringsAndReportsParseErrors) {
    EXPECT_EQ(read_as(GetParam().type, GetParam().text), GetParam().error);
}

// Columns point just past the value that was read. `  "abc"` is two spaces plus five characters,
// so it ends at column 7, and the 20-character run id plus its quotes ends at column 22. The 'g'
// there is counted as position 14 from after the "vkr-" prefix. "[]" and "{}" report column 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifierJson,
    testing::Values(
        IdentifierCase{"RunId", R"("vkr-00000000000000ff")", "(read)"},
        IdentifierCase{"RunId", "255",
                       "invalid type: integer `255`, expected a run id beginning with \"vkr-\" at "
                       "line 1 column 3"},
        IdentifierCase{"RunId", R"(  "abc")",
                       "Invalid prefix, started with abc..., expected vkr_ at line 1 column 7"},
        IdentifierCase{"RunId", R"("vkr-00000000000000g0")",
                       "Invalid character 'g' at position 14 at line 1 column 22"},
        IdentifierCase{"SnapshotId", R"("snap_01ARZ3NDEKTSV4RRFFQ69G5FAV")", "(read)"},
        IdentifierCase{"SnapshotId", "[]",
                       "invalid type: sequence, expected an id beginning with \"snap_\" at line 1 "
                       "column 1"},
        IdentifierCase{"SnapshotId", R"("snap_")", "invalid length at line 1 column 7"},
        IdentifierCase{"AccountId", R"("01234567")", "(read)"},
        IdentifierCase{"AccountId", "null",
                       "invalid type: null, expected An AccoutId must be 8 digits. at line 1 "
                       "column 4"},
        IdentifierCase{"AccountId", R"("0123x567")",
                       "Invalid character x at position 4 at line 1 column 10"},
        IdentifierCase{"Chid", R"("")", "(read)"},
        IdentifierCase{"Chid", "{}",
                       "invalid type: map, expected a CHID string at line 1 column 1"},
        IdentifierCase{"Chid", R"("my model")",
                       "Invalid character   at position 2 at line 1 column 10"},
        IdentifierCase{"InstanceType", R"("M5.LARGE")", "(read)"},
        IdentifierCase{
            "InstanceType", "true",
            "invalid type: boolean `true`, expected an instance type at line 1 column 4"},
        IdentifierCase{"InstanceType", R"("cores0")", "Unknown instance type at line 1 column 8"}));

}  // namespace
}  // namespace vaskor::cli
