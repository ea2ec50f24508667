/*
 * Checks the integer readers and the MESH cell count built on them. The parse_u32 and parse_i32
 * cases give either a value or the exact error text. The count_mesh_cells cases run one group
 * through FdsFile and compare the count, or the displayed error with its zero-based line and
 * column. The remaining cases check which groups FdsFile::mesh_cells counts, and that a parse
 * error in a MESH group ends it.
 */
#include "mesh_cells.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fds_file.hpp"
#include "parse_i32.hpp"
#include "parse_u32.hpp"

namespace zarnex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ParseCase {
    const char* text;
    std::uint32_t value;
    const char* error;
};

// The value of a parse without error, or its error text.
template <class T, class V>
void expect_parsed(const Result<T, std::string>& result, V value, const char* error) {
    // An empty error text marks a case that must succeed; the value is compared only then.
    if (error[0] == '\0') {
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value(), value);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), error);
    }
}

class ParseU32 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseU32, ReadsUnsignedDecimalIntegers) {
    expect_parsed(parse_u32(GetParam().text), GetParam().value, GetParam().error);
}

// Digits are read left to right, so "99999999999x" and "4294967296.5" fail on size before reaching
// the bad character, while "4294967295.5" still fits when the period is met. "-1" fails as a digit
// because parse_u32 takes no minus.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseU32,
    ::testing::Values(ParseCase{"0", 0, ""}, ParseCase{"+42", 42, ""}, ParseCase{"007", 7, ""},
                      ParseCase{"4294967295", 4294967295U, ""},
                      ParseCase{"4294967296", 0, "number too large to fit in target type"},
                      ParseCase{"99999999999999999999999", 0,
                                "number too large to fit in target type"},
                      ParseCase{"", 0, "cannot parse integer from empty string"},
                      ParseCase{"+", 0, "invalid digit found in string"},
                      ParseCase{"-1", 0, "invalid digit found in string"},
                      ParseCase{"10.5", 0, "invalid digit found in string"},
                      ParseCase{"10.", 0, "invalid digit found in string"},
                      ParseCase{"1E3", 0, "invalid digit found in string"},
                      ParseCase{"99999999999x", 0, "number too large to fit in target type"},
                      ParseCase{"4294967295.5", 0, "invalid digit found in string"},
                      ParseCase{"4294967296.5", 0, "number too large to fit in target type"}));

struct IntegerCase {
    const char* text;
    std::int32_t value;
    const char* error;
};

class ParseI32 : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseI32, ReadsSignedDecimalIntegers) {
    expect_parsed(parse_i32(GetParam().text), GetParam().value, GetParam().error);
}

// "-2147483648" reaches INT32_MIN because the magnitude 2147483648 is negated in 64 bits, and for
// "-99999999999" the reader's too-large error becomes too small.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseI32,
    ::testing::Values(IntegerCase{"14", 14, ""}, IntegerCase{"+3", 3, ""},
                      IntegerCase{"-2", -2, ""}, IntegerCase{"-0", 0, ""},
                      IntegerCase{"2147483647", 2147483647, ""},
                      IntegerCase{"-2147483648", INT32_MIN, ""},
                      IntegerCase{"2147483648", 0, "number too large to fit in target type"},
                      IntegerCase{"-2147483649", 0, "number too small to fit in target type"},
                      IntegerCase{"-99999999999", 0, "number too small to fit in target type"},
                      IntegerCase{"", 0, "cannot parse integer from empty string"},
                      IntegerCase{"-", 0, "invalid digit found in string"},
                      IntegerCase{"-+1", 0, "invalid digit found in string"},
                      IntegerCase{"1.5", 0, "invalid digit found in string"}));

struct CellsCase {
    const char* name;
    const char* text;
    std::uint32_t cells;
    const char* error;
    // Line and column are compared only in error cases and are zero-based: column 13 in "&MESH
    // IJK=10,10.5,10 /" is the first byte of the second value.
    std::uint32_t line;
    std::uint32_t column;
};

class CountMeshCells : public ::testing::TestWithParam<CellsCase> {};

TEST_P(CountMeshCells, CountsOrReportsWithPosition) {
    const auto& c = GetParam();
    const auto file = FdsFile::from_reader(c.text);
    ASSERT_TRUE(file.ok()) << file.error().message;
    const auto& group = file.value().groups().at(0);
    const auto parameters = group.parameters();
    ASSERT_TRUE(parameters.ok()) << parameters.error().message;
    // The group's own position is passed so that errors not tied to one value can point at the
    // group.
    const auto cells = count_mesh_cells(parameters.value(), group.position());
    if (c.error[0] == '\0') {
        ASSERT_TRUE(cells.ok()) << cells.error().message;
        EXPECT_EQ(cells.value(), c.cells);
        return;
    }
    ASSERT_FALSE(cells.ok());
    EXPECT_EQ(cells.error().kind, FdsParseError::Kind::Analysis);
    EXPECT_EQ(cells.error().display(), c.error);
    EXPECT_EQ(cells.error().position, (Position{c.line, c.column}));
}

// Value errors point at the value, while count and product errors point at the group start. 65535
// * 65537 is 4294967295, the largest count, and 2000 cubed is 8000000000, beyond it. A zero axis
// gives 0 even after 100000 * 100000, and a MESH without an upper-case IJK counts 10 * 10 * 10 =
// 1000. In token_error_before_count the bad token is reported before the four values are counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountMeshCells,
    ::testing::Values(
        CellsCase{"product", "&MESH IJK=10,20,30, XB=0,1,0,2,0,3 /", 6000, "", 0, 0},
        CellsCase{"plus_sign", "&MESH IJK=+4,5,6 /", 120, "", 0, 0},
        CellsCase{"zero_axis", "&MESH IJK=0,5,5 /", 0, "", 0, 0},
        CellsCase{"largest", "&MESH IJK=65535,65537,1 /", 4294967295U, "", 0, 0},
        CellsCase{"zero_after_huge_product", "&MESH IJK=100000,100000,0 /", 0, "", 0, 0},
        CellsCase{"no_ijk_is_ten_each_way", "\n  &MESH XB=0,1,0,1,0,1 /", 1000, "", 0, 0},
        CellsCase{"lower_case_ijk_is_not_ijk", "&MESH ijk=1,1,1 /", 1000, "", 0, 0},
        CellsCase{"empty_ijk", "&MESH IJK= /", 0, "incorrect number of IJK parameters", 0, 0},
        CellsCase{"two_values", "&MESH IJK=10,10 /", 0, "incorrect number of IJK parameters", 0, 0},
        CellsCase{"four_values", "&MESH IJK=1,2,3,4 /", 0, "incorrect number of IJK parameters", 0,
                  0},
        CellsCase{"decimal_value", "&MESH IJK=10,10.5,10 /", 0, "invalid digit found in string", 0,
                  13},
        CellsCase{"negative_value", "&MESH IJK=10,10,-10 /", 0, "invalid digit found in string", 0,
                  16},
        CellsCase{"too_large_value", "&MESH IJK=10,4294967296,1 /", 0,
                  "number too large to fit in target type", 0, 13},
        CellsCase{"too_large_decimal_value", "&MESH IJK=10,99999999999.5,10 /", 0,
                  "number too large to fit in target type", 0, 13},
        CellsCase{"string_value", "&MESH IJK=10,'A',10 /", 0, "ERROR: invalid token for IJK", 0,
                  13},
        CellsCase{"token_error_before_count", "&MESH IJK=10,x,10,10 /", 0,
                  "ERROR: invalid token for IJK", 0, 13},
        CellsCase{"product_too_large", "&MESH IJK=2000,2000,2000 /", 0,
                  "number too large to fit in target type", 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Names match case-sensitively and in full, so "mesh" and "MESHX" are skipped and the counts are
// 1*2*3, 2*2*2 and 5*1*1 in file order. Leading blanks before a group do not hide it.
TEST(MeshCells, OnlyGroupsNamedExactlyMeshCountInFileOrder) {
    const auto file = FdsFile::from_reader(
        "&HEAD CHID='t' /\n&MESH IJK=1,2,3 /\n&mesh ijk=2,2,2 /\n&MESHX IJK=9,9,9 /\n"
        "  &MESH IJK=2,2,2 /\n&MESH IJK=5,1,1 /\n");
    ASSERT_TRUE(file.ok());
    const auto cells = file.value().mesh_cells();
    ASSERT_TRUE(cells.ok()) << cells.error().message;
    EXPECT_THAT(cells.value(), ElementsAre(6U, 8U, 5U));
}

// The parameter name "1" would be a parse error, so the absence of any error shows that OBST is
// never read.
TEST(MeshCells, OtherGroupsAreNeverParsed) {
    const auto file = FdsFile::from_reader("&OBST 1=2 /\n&MESH IJK=1,1,1 /");
    ASSERT_TRUE(file.ok());
    const auto cells = file.value().mesh_cells();
    ASSERT_TRUE(cells.ok()) << cells.error().message;
    EXPECT_THAT(cells.value(), ElementsAre(1U));
}

TEST(MeshCells, ParseErrorOfAMeshGroupEndsTheAnalysis) {
    const auto file = FdsFile::from_reader("&MESH IJK=1,1,1 /\n&MESH IJK 1,1,1 /");
    ASSERT_TRUE(file.ok());
    const auto cells = file.value().mesh_cells();
    ASSERT_FALSE(cells.ok());
    EXPECT_EQ(cells.error().kind, FdsParseError::Kind::Parse);
    EXPECT_EQ(cells.error().display(), "no equals succeeding the parameter name");
    EXPECT_EQ(cells.error().position, (Position{1, 10}));
}

// A file with no MESH group gives an empty list rather than an error.
TEST(MeshCells, FileWithoutMeshesHasNone) {
    const auto file = FdsFile::from_reader("&HEAD CHID='t' /\n&TAIL /\n");
    ASSERT_TRUE(file.ok());
    const auto cells = file.value().mesh_cells();
    ASSERT_TRUE(cells.ok());
    EXPECT_THAT(cells.value(), IsEmpty());
}

}  // namespace
}  // namespace zarnex
