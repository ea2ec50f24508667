#include "content_range.hpp"

#include <gtest/gtest.h>

namespace vaskor::cli {
namespace {

// An expected value of nullopt means the header must be refused.
struct RangeCase {
    const char* header;
    std::optional<ContentRange> expected;
};

class ContentRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ContentRangeTest, Reads) {
    EXPECT_EQ(parse_content_range(GetParam().header), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentRangeTest,
    ::testing::Values(
        RangeCase{"bytes 0-499/500", ContentRangeBytes{0, 499, 500}},
        RangeCase{"bytes 0-499/*", ContentRangeUnbound{0, 499}},
        RangeCase{"bytes */500", ContentRangeUnsatisfied{500}},
        RangeCase{"bytes 0-9/10", ContentRangeBytes{0, 9, 10}},
        RangeCase{"bytes 1000-4999/5000", ContentRangeBytes{1000, 4999, 5000}},
        RangeCase{"bytes\t 7 - 8 / 9 \t", ContentRangeBytes{7, 8, 9}},
        RangeCase{"bytes * / 12", ContentRangeUnsatisfied{12}},
        RangeCase{
            "bytes 18446744073709551614-18446744073709551614/18446744073709551615",
            ContentRangeBytes{18446744073709551614u, 18446744073709551614u, 18446744073709551615u}},
        RangeCase{"bytes 5-4/10", std::nullopt}, RangeCase{"bytes 0-10/10", std::nullopt},
        RangeCase{"Bytes 0-1/2", std::nullopt}, RangeCase{"bytes 0-1/2 x", std::nullopt},
        RangeCase{"bytes0-1/2", std::nullopt}, RangeCase{"bytes 0-1", std::nullopt},
        RangeCase{"bytes -1-2/3", std::nullopt}, RangeCase{"bytes +1-2/3", std::nullopt},
        RangeCase{"bytes 0-1/18446744073709551616", std::nullopt},
        RangeCase{"bytes */*", std::nullopt}, RangeCase{"", std::nullopt},
        RangeCase{"bytes 0-1/*x", std::nullopt}));

// Each kind writes its variant name and then its fields in declaration order, wrapped in
// "Some(...)"; no value writes "None".
TEST(ContentRangeDebug, WritesEachKind) {
    EXPECT_EQ(content_range_debug(std::nullopt), "None");
    EXPECT_EQ(content_range_debug(ContentRangeBytes{1, 2, 3}),
              "Some(Bytes(ContentRangeBytes { first_byte: 1, last_byte: 2, complete_length: 3 }))");
    EXPECT_EQ(content_range_debug(ContentRangeUnbound{4, 5}),
              "Some(UnboundBytes(ContentRangeUnbound { first_byte: 4, last_byte: 5 }))");
    EXPECT_EQ(content_range_debug(ContentRangeUnsatisfied{6}),
              "Some(Unsatisfied(ContentRangeUnsatisfied { complete_length: 6 }))");
}

}  // namespace
}  // namespace vaskor::cli
