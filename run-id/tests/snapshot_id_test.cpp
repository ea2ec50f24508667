/*
 * Tests parse_snapshot_id and format_snapshot_id: reading either case, dropping the top bits of an
 * overlong number, the zero default, and the exact texts of each failure.
 */
#include "snapshot_id.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vaskor {
namespace {

// Letters of either case decode to the same Ulid, and formatting always writes upper case, so the
// lower-case input comes back in upper case.
TEST(SnapshotId, ReadsEitherCaseAndPrintsUpperCase) {
    auto upper = parse_snapshot_id("snap_01ARZ3NDEKTSV4RRFFQ69G5FAV");
    auto lower = parse_snapshot_id("snap_01arz3ndektsv4rrffq69g5fav");
    ASSERT_TRUE(upper.has_value());
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(upper->ulid(), (Ulid{0x01563e3ab5d3d676ULL, 0x4c61efb99302bd5bULL}));
    EXPECT_EQ(format_snapshot_id(*lower), "snap_01ARZ3NDEKTSV4RRFFQ69G5FAV");
}

// Twenty-six 'Z's form 130 one bits. The top two bits are dropped, so the high and low words are
// both all ones, and re-encoding starts with '7', the largest value 3 bits can hold.
TEST(SnapshotId, KeepsLow128BitsOfThe130BitNumber) {
    auto id = parse_snapshot_id("snap_ZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->ulid(), (Ulid{~0ULL, ~0ULL}));
    EXPECT_EQ(format_snapshot_id(*id), "snap_7ZZZZZZZZZZZZZZZZZZZZZZZZZ");
    // A default SnapshotId holds zero in both words and prints as 26 '0's.
    EXPECT_EQ(format_snapshot_id(SnapshotId{}), "snap_00000000000000000000000000");
}

struct FailCase {
    std::string text;
    RunIdError::Kind kind;
    std::string display;
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.text; }
};

class SnapshotIdFailures : public testing::TestWithParam<FailCase> {};

TEST_P(SnapshotIdFailures, FailsWithDisplayText) {
    const auto& c = GetParam();
    auto id = parse_snapshot_id(c.text);
    ASSERT_FALSE(id.has_value()) << c.text;
    EXPECT_EQ(id.error().kind, c.kind);
    EXPECT_EQ(format_run_id_error(id.error()), c.display);
}

using K = RunIdError::Kind;
// Lengths of 25, 27 and 0 fail before any character is read. 'U' is outside the alphabet, and 'O'
// and 'l' fail because the ULID reader takes no aliases. After the doubled prefix is stripped, the
// remaining "snap_01ARZ3NDEKTSV4RRFFQ69" is exactly 26 bytes, so the length passes and the '_' is
// the invalid character.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotIdFailures,
    testing::Values(FailCase{"snap_01ARZ3NDEKTSV4RRFFQ69G5FA", K::Ulid, "invalid length"},
                    FailCase{"snap_01ARZ3NDEKTSV4RRFFQ69G5FAVV", K::Ulid, "invalid length"},
                    FailCase{"snap_", K::Ulid, "invalid length"},
                    FailCase{"snap_01ARZ3NDEKTSV4RRFFQ69G5FAU", K::Ulid, "invalid character"},
                    // No aliases in ULID text.
                    FailCase{"snap_01ARZ3NDEKTSV4RRFFQ69G5FAO", K::Ulid, "invalid character"},
                    FailCase{"snap_01ARZ3NDEKTSV4RRFFQ69G5FAl", K::Ulid, "invalid character"},
                    // The prefix is stripped once only.
                    FailCase{"snap_snap_01ARZ3NDEKTSV4RRFFQ69", K::Ulid, "invalid character"},
                    FailCase{"snap-01ARZ3NDEKTSV4RRFFQ69G5FAV", K::InvalidPrefix,
                             "Invalid prefix, started with snap-0..., expected snap_"},
                    FailCase{"snap", K::InvalidPrefix,
                             "Invalid prefix, started with snap..., expected snap_"},
                    FailCase{"SNAP_01ARZ3NDEKTSV4RRFFQ69G5FAV", K::InvalidPrefix,
                             "Invalid prefix, started with SNAP_0..., expected snap_"}));

}  // namespace
}  // namespace vaskor
