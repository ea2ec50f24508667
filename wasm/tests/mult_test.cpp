/*
 * Checks how MULT groups multiply the meshes that name them through MULT_ID. Each copy stands in
 * the list in place of its line, and a MULT group may come before or after its MESH. Only MULT
 * groups that some mesh names are read. Error cases check the displayed message and its zero-based
 * position, and a last case checks the limit of 100000 meshes from both sides.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fds_file.hpp"

namespace zarnex {
namespace {

using ::testing::ElementsAreArray;

// Each copy of a MESH line holds that line's cells, so a line of one cell
// per axis in I shows where its copies stand.
struct MultCase {
    const char* name;
    const char* text;
    // Expected cells of every mesh in list order. A copy is left out only when all three of its
    // indexes fall in the skip ranges. The hollow cube drops only the centre of 3*3*3, leaving 26.
    // With I 0..3, J 0..1 and K 0, the skips I -5..1, J 1..9 and K 0..0 drop 2 of 8. One missing
    // skip bound drops none of 9.
    std::vector<std::uint32_t> cells;
};

class MultMeshes : public ::testing::TestWithParam<MultCase> {};

TEST_P(MultMeshes, ListEveryMeshThatFdsMakes) {
    const auto file = FdsFile::from_reader(GetParam().text);
    ASSERT_TRUE(file.ok()) << file.error().message;
    const auto cells = file.value().mesh_cells();
    ASSERT_TRUE(cells.ok()) << cells.error().message;
    EXPECT_THAT(cells.value(), ElementsAreArray(GetParam().cells));
}

std::vector<std::uint32_t> times(std::size_t count, std::uint32_t cells) {
    return std::vector<std::uint32_t>(count, cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultMeshes,
    ::testing::Values(
        MultCase{"i_and_j",
                 "&MULT ID='m', DX=1.6, DY=1.6, I_UPPER=14, J_UPPER=16 /\n"
                 "&MESH IJK=16,16,32, XB=0.0,1.6,0.0,1.6,0.0,3.2, MULT_ID='m' /",
                 times(255, 8192)},
        MultCase{"copies_in_place_of_their_line",
                 "&MESH IJK=1,1,1 /\n&MESH IJK=2,1,1, MULT_ID='two' /\n&MESH IJK=3,1,1 /\n"
                 "&MULT ID='two', I_UPPER=1 /",
                 {1, 2, 2, 3}},
        MultCase{"n_upper_beside_a_plain_mesh",
                 "&MESH IJK=2,2,2 /\n&MESH IJK=4,5,6, MULT_ID='row' /\n"
                 "&MULT ID='row', DXB=1,1,0,0,0,0, N_LOWER=1, N_UPPER=4 /",
                 {8, 120, 120, 120, 120}},
        MultCase{"n_upper_from_zero", "&MULT ID='n', N_UPPER=2 /\n&MESH MULT_ID='n' /",
                 times(3, 1000)},
        MultCase{"n_upper_over_i_upper",
                 "&MULT ID='n', I_UPPER=9, N_UPPER=1 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='n' /",
                 times(2, 1)},
        MultCase{"n_upper_below_n_lower",
                 "&MULT ID='n', N_LOWER=3, N_UPPER=2 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='n' /\n&MESH IJK=5,1,1 /",
                 {5}},
        MultCase{"lower_bounds",
                 "&MULT ID='m', I_LOWER=-1, I_UPPER=1, K_LOWER=2, K_UPPER=3 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(6, 1)},
        MultCase{"no_bounds_is_one_copy", "&MULT ID='m', DX=2 /\n&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(1, 1)},
        MultCase{"hollow_cube",
                 "&MULT ID='m', I_UPPER=2, J_UPPER=2, K_UPPER=2, I_LOWER_SKIP=1, "
                 "I_UPPER_SKIP=1, J_LOWER_SKIP=1, J_UPPER_SKIP=1, K_LOWER_SKIP=1, "
                 "K_UPPER_SKIP=1 /\n&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(26, 1)},
        MultCase{"skip_reaching_past_the_copies",
                 "&MULT ID='m', I_UPPER=3, J_UPPER=1, I_LOWER_SKIP=-5, I_UPPER_SKIP=1, "
                 "J_LOWER_SKIP=1, J_UPPER_SKIP=9, K_LOWER_SKIP=0, K_UPPER_SKIP=0 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(6, 1)},
        MultCase{"skip_needs_all_three_ranges",
                 "&MULT ID='m', I_UPPER=2, J_UPPER=2, I_LOWER_SKIP=0, I_UPPER_SKIP=1, "
                 "J_LOWER_SKIP=0, J_UPPER_SKIP=1, K_LOWER_SKIP=0 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(9, 1)},
        MultCase{"widest_span_skipped_but_one",
                 "&MULT ID='m', I_LOWER=-2147483648, I_UPPER=2147483647, "
                 "I_LOWER_SKIP=-2147483648, I_UPPER_SKIP=2147483646, J_LOWER_SKIP=0, "
                 "J_UPPER_SKIP=0, K_LOWER_SKIP=0, K_UPPER_SKIP=0 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(1, 1)},
        MultCase{"quotes_and_trailing_blanks",
                 "&MULT ID=\"it's \", I_UPPER=1 /\n&MESH IJK=1,1,1, MULT_ID='it''s' /",
                 times(2, 1)},
        MultCase{"first_group_of_an_id_wins",
                 "&MULT ID='m', I_UPPER=1 /\n&MULT ID='m', I_UPPER=5 /\n&MULT I_UPPER=7 /\n"
                 "&MESH IJK=1,1,1, MULT_ID='m' /",
                 times(2, 1)},
        MultCase{"mult_groups_unused_are_not_read", "&MULT ID='m', 5=1 /\n&MESH IJK=1,1,1 /",
                 times(1, 1)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct MultErrorCase {
    const char* name;
    const char* text;
    const char* error;
    std::uint32_t line;
    std::uint32_t column;
};

class MultErrors : public ::testing::TestWithParam<MultErrorCase> {};

// Each of these errors makes mesh_cells fail even though the file itself was read without error.
TEST_P(MultErrors, EndTheAnalysisWithTheirPosition) {
    const auto file = FdsFile::from_reader(GetParam().text);
    ASSERT_TRUE(file.ok()) << file.error().message;
    const auto cells = file.value().mesh_cells();
    ASSERT_FALSE(cells.ok());
    EXPECT_EQ(cells.error().display(), GetParam().error);
    EXPECT_EQ(cells.error().position, (Position{GetParam().line, GetParam().column}));
}

// Value errors point at the value and count errors at their group, even for a MULT group read for
// a later MESH; a missing ID points at the MESH group. The parameter name "5" fails here only
// because a MESH names that MULT. 1000 * 100 copies after one plain mesh make 100001, reported at
// the MESH that passes the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultErrors,
    ::testing::Values(
        MultErrorCase{"unknown_id", "&MULT ID='m' /\n&MESH IJK=1,1,1, MULT_ID='n' /",
                      "MULT_ID 'n' names no MULT group", 1, 25},
        MultErrorCase{"id_not_a_string", "&MULT ID='m' /\n&MESH IJK=1,1,1, MULT_ID=m /",
                      "ERROR: invalid token for MULT_ID", 1, 25},
        MultErrorCase{"two_ids", "&MULT ID='m' /\n&MESH MULT_ID='m','m' /",
                      "ERROR: invalid token for MULT_ID", 1, 14},
        MultErrorCase{"no_id", "&MULT ID='m' /\n&MESH MULT_ID= /",
                      "ERROR: invalid token for MULT_ID", 1, 0},
        MultErrorCase{"decimal_bound", "&MULT ID='m', I_UPPER=1.5 /\n&MESH MULT_ID='m' /",
                      "invalid digit found in string", 0, 22},
        MultErrorCase{"string_bound", "&MULT ID='m', J_LOWER_SKIP='a' /\n&MESH MULT_ID='m' /",
                      "ERROR: invalid token for J_LOWER_SKIP", 0, 27},
        MultErrorCase{"two_bounds", "&MESH MULT_ID='m' /\n  &MULT ID='m', N_UPPER=1,2 /",
                      "incorrect number of N_UPPER parameters", 1, 2},
        MultErrorCase{"mult_parse_error", "&MULT ID='m', 5=1 /\n&MESH MULT_ID='m' /",
                      "invalid parameter name", 0, 14},
        MultErrorCase{"too_many_meshes",
                      "&MULT ID='m', I_UPPER=999, J_UPPER=99 /\n&MESH IJK=1,1,1 /\n"
                      "&MESH IJK=1,1,1, MULT_ID='m' /",
                      "the input makes more than 100000 meshes", 2, 0},
        MultErrorCase{"too_many_in_the_widest_span",
                      "&MULT ID='m', I_LOWER=-2147483648, I_UPPER=2147483647, "
                      "J_UPPER=2147483647, K_UPPER=2147483647 /\n&MESH MULT_ID='m' /",
                      "the input makes more than 100000 meshes", 1, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MultMeshes, UpToTheLimitAreCounted) {
    const auto file = FdsFile::from_reader(
        "&MULT ID='m', I_UPPER=999, J_UPPER=98 /\n&MESH IJK=1,1,1 /\n"
        "&MESH IJK=2,1,1, MULT_ID='m' /\n&MESH IJK=3,1,1, MULT_ID='m' /");
    ASSERT_TRUE(file.ok());
    const auto cells = file.value().mesh_cells();
    ASSERT_FALSE(cells.ok());
    EXPECT_EQ(cells.error().position, (Position{3, 0}));
    const auto fits = FdsFile::from_reader(
        "&MULT ID='m', I_UPPER=999, J_UPPER=98 /\n&MULT ID='r', N_UPPER=998 /\n"
        "&MESH IJK=1,1,1 /\n&MESH IJK=2,1,1, MULT_ID='m' /\n&MESH IJK=3,1,1, MULT_ID='r' /");
    ASSERT_TRUE(fits.ok());
    const auto counted = fits.value().mesh_cells();
    ASSERT_TRUE(counted.ok()) << counted.error().message;
    ASSERT_EQ(counted.value().size(), 100000U);
    EXPECT_EQ(counted.value().front(), 1U);
    EXPECT_EQ(counted.value()[99000], 2U);
    EXPECT_EQ(counted.value().back(), 3U);
}

}  // namespace
}  // namespace zarnex
