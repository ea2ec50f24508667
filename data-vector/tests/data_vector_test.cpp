/*
 * Tests the ordered insertion of DataVector, its allocator for large blocks, and its JSON form.
 * Each point's y is a distinct second after a fixed midnight, so reading y back shows the order in
 * which points arrived and where insertion put them. The insertion cases include NaN and
 * infinities: NaN compares false with everything, so it is appended and later passed over by the
 * scan for a greater x. The long test grows past the large-block size, and the JSON tests fix the
 * key order and the text of numbers and dates.
 */
#include "data_vector.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vaskor {
namespace {

using namespace date::literals;

// Seconds after midnight on a fixed day; a negative count falls on the day before, so at(-1) is
// 23:59:59 of that day.
LocalDateTime at(int second) {
    return date::local_days{2024_y / date::March / 20} + std::chrono::seconds{second};
}

DataVector empty_series() {
    return DataVector{"Run Time", "Simulation Time", "Wall Time", "s", "datetime"};
}

struct InsertCase {
    const char* label;
    std::vector<double> xs;  // point i carries y = at(i), so arrival order stays visible
    // The arrival index of each point, listed in stored order.
    std::vector<int> expected_arrival_order;
};

class InsertPointTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertPointTest, KeepsAscendingXAndArrivalOrderOfEqualX) {
    const auto& c = GetParam();
    DataVector series = empty_series();
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
        series.insert_point({c.xs[i], at(static_cast<int>(i))});
    }
    std::vector<int> order;
    for (const auto& p : series.values()) {
        // Recovers the arrival index from y, since at(i) minus at(0) is i seconds.
        order.push_back(static_cast<int>((p.y - at(0)).count()));
    }
    EXPECT_EQ(order, c.expected_arrival_order);
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Trace of below_point_before_nan_skips_nan: 1, 4 and NaN append; 5 appends because 5 < NaN is
// false; 2 goes before the first x greater than 2, which is 4, giving 0, 4, 1, 2, 3. The last
// argument names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertPointTest,
    ::testing::Values(
        InsertCase{"ascending_appends", {1.0, 2.0, 3.0}, {0, 1, 2}},
        InsertCase{"out_of_order_goes_between", {1.0, 3.0, 2.0}, {0, 2, 1}},
        InsertCase{"equal_to_middle_goes_after_it", {1.0, 2.0, 3.0, 2.0}, {0, 1, 3, 2}},
        InsertCase{"equal_to_last_appends", {1.0, 2.0, 2.0}, {0, 1, 2}},
        InsertCase{"below_all_goes_first", {5.0, 6.0, 1.0}, {2, 0, 1}},
        InsertCase{"equal_to_first_of_many_goes_after_run", {1.0, 1.0, 3.0, 1.0}, {0, 1, 3, 2}},
        InsertCase{"nan_is_appended", {1.0, 3.0, nan}, {0, 1, 2}},
        InsertCase{"after_nan_everything_appends", {1.0, nan, 0.5}, {0, 1, 2}},
        InsertCase{"below_point_before_nan_skips_nan", {1.0, 4.0, nan, 5.0, 2.0}, {0, 4, 1, 2, 3}},
        InsertCase{"infinity_sorts_last", {inf, 1.0}, {1, 0}},
        InsertCase{"negative_before_zero", {0.0, -1.0}, {1, 0}}),
    [](const auto& param_info) { return std::string{param_info.param.label}; });

TEST(DataVectorLong, KeepsEveryPointThroughLargeBlocks) {
    // Long enough to move through several large blocks.
    DataVector series = empty_series();
    constexpr int kCount = 600'000;
    for (int i = 0; i < kCount; ++i) series.insert_point({static_cast<double>(i), at(i)});
    // These late points make insertion scan the long series: -1 lands first, and 0.5 lands between
    // x 0 and x 1.
    series.insert_point({-1.0, at(-1)});
    series.insert_point({0.5, at(-2)});
    ASSERT_EQ(series.values().size(), static_cast<std::size_t>(kCount) + 2);
    EXPECT_EQ(series.values()[0], (DataPoint{-1.0, at(-1)}));
    EXPECT_EQ(series.values()[1], (DataPoint{0.0, at(0)}));
    EXPECT_EQ(series.values()[2], (DataPoint{0.5, at(-2)}));
    for (int i = 1; i < kCount; ++i) {
        ASSERT_EQ(series.values()[static_cast<std::size_t>(i) + 2],
                  (DataPoint{static_cast<double>(i), at(i)}));
    }
    // The copy takes its own storage through the same allocator, and the defaulted equality
    // compares the names and every point.
    const DataVector copy = series;
    EXPECT_EQ(copy, series);
}

// Each size is above SIZE_MAX - 2 * kLargeBlockBytes, where rounding up plus the extra alignment
// block would wrap, so allocate_point_block must throw before anything is mapped and
// free_point_block is never reached. The size is streamed into the failure message.
TEST(DataVectorLong, BlockSizesNearTheAddressLimitAreRefused) {
    for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - kLargeBlockBytes,
                                    SIZE_MAX - 2 * kLargeBlockBytes + 1}) {
        EXPECT_THROW(free_point_block(allocate_point_block(bytes), bytes), std::bad_alloc) << bytes;
    }
}

// The dump is compact, ordered_json keeps the keys in insertion order, and 62 seconds is written
// as 00:01:02.
TEST(DataVectorJson, CompactWithKeysInFieldOrder) {
    DataVector series = empty_series();
    series.insert_point({0.01, at(2)});
    series.insert_point({12.5, at(62)});
    const nlohmann::ordered_json j = series;
    EXPECT_EQ(
        j.dump(),
        R"({"name":"Run Time","x_units":"Simulation Time","x_name":"Wall Time","y_units":"s",)"
        R"("y_name":"datetime","values":[{"x":0.01,"y":"2024-03-20T00:00:02"},)"
        R"({"x":12.5,"y":"2024-03-20T00:01:02"}]})");
}

// An empty series still writes the values key, as an empty array.
TEST(DataVectorJson, EmptySeriesHasEmptyValues) {
    const nlohmann::ordered_json j = DataVector{"a", "b", "c", "d", "e"};
    EXPECT_EQ(j.dump(),
              R"({"name":"a","x_units":"b","x_name":"c","y_units":"d","y_name":"e","values":[]})");
}

struct PointJsonCase {
    double x;
    LocalDateTime y;
    const char* expected;
    friend void PrintTo(const PointJsonCase& c, std::ostream* os) { *os << c.expected; }
};

class DataPointJsonTest : public ::testing::TestWithParam<PointJsonCase> {};

TEST_P(DataPointJsonTest, WritesXAndDateTime) {
    const nlohmann::ordered_json j = DataPoint{GetParam().x, GetParam().y};
    EXPECT_EQ(j.dump(), GetParam().expected);
}

// The cases cover a time of day, a year below 1000 padded to four digits, 86399 seconds giving
// 23:59:59, a leap day, and non-finite x written as null. Whole x values keep their ".0" in the
// dump.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPointJsonTest,
    ::testing::Values(PointJsonCase{600.0,
                                    date::local_days{2024_y / 3 / 20} + std::chrono::hours{11} +
                                        std::chrono::minutes{53} + std::chrono::seconds{22},
                                    R"({"x":600.0,"y":"2024-03-20T11:53:22"})"},
                      PointJsonCase{-0.5, date::local_days{2001_y / 1 / 2},
                                    R"({"x":-0.5,"y":"2001-01-02T00:00:00"})"},
                      PointJsonCase{1.0,
                                    date::local_days{999_y / 12 / 31} + std::chrono::seconds{86399},
                                    R"({"x":1.0,"y":"0999-12-31T23:59:59"})"},
                      PointJsonCase{inf, date::local_days{2024_y / 2 / 29},
                                    R"({"x":null,"y":"2024-02-29T00:00:00"})"},
                      PointJsonCase{-inf, date::local_days{2024_y / 2 / 29},
                                    R"({"x":null,"y":"2024-02-29T00:00:00"})"},
                      PointJsonCase{nan, date::local_days{2024_y / 2 / 29},
                                    R"({"x":null,"y":"2024-02-29T00:00:00"})"}));

}  // namespace
}  // namespace vaskor
