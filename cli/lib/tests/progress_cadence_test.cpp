#include "progress_cadence.hpp"

#include <gtest/gtest.h>

namespace vaskor::cli {
namespace {

using std::chrono::milliseconds;
using Clock = ProgressCadence::Clock;

const Clock::time_point kStart{std::chrono::hours(1)};

struct DueCase {
    const char* name;
    std::uint64_t moved;       // bytes in all at the step after the first message
    milliseconds after_first;  // time of that step since the first message
    bool due;
};

class CadenceDueTest : public ::testing::TestWithParam<DueCase> {};

// The first message went out at 100 ms with 4096 bytes.
TEST_P(CadenceDueTest, DueAfterAMebibyteOrAQuarterSecond) {
    const auto& c = GetParam();
    ProgressCadence cadence(kStart);
    const auto first = kStart + milliseconds(100);
    ASSERT_TRUE(cadence.due(4096, first));
    cadence.sent(4096, first);
    EXPECT_EQ(cadence.due(c.moved, first + c.after_first), c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CadenceDueTest,
    ::testing::Values(DueCase{"same_moment", 4096, milliseconds(0), false},
                      DueCase{"just_under_both", 4096 + 1048575, milliseconds(249), false},
                      DueCase{"a_mebibyte", 4096 + 1048576, milliseconds(1), true},
                      DueCase{"a_quarter_second", 4097, milliseconds(250), true},
                      DueCase{"no_bytes_but_time", 4096, milliseconds(300), true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProgressCadence, FirstStepIsDueEvenWithoutBytes) {
    ProgressCadence cadence(kStart);
    EXPECT_TRUE(cadence.due(0, kStart));
}

// Steady 1 MB a second: 8 Mbit/s from the first message on.
TEST(ProgressCadence, RateOfASteadyTransfer) {
    ProgressCadence cadence(kStart);
    for (int step = 1; step <= 40; ++step) {
        const auto now = kStart + milliseconds(250 * step);
        const auto rate = cadence.sent(static_cast<std::uint64_t>(250000) * step, now);
        ASSERT_TRUE(rate.has_value()) << step;
        EXPECT_NEAR(*rate, 8e6, 1.0) << step;
    }
}

// After a change of speed the rate follows within the window, not at the
// transfer's average.
TEST(ProgressCadence, RateFollowsAChangeOfSpeedWithinTheWindow) {
    ProgressCadence cadence(kStart);
    std::uint64_t moved = 0;
    auto now = kStart;
    for (int step = 0; step < 40; ++step) {  // 10 s at 1 MB/s
        now += milliseconds(250);
        moved += 250000;
        cadence.sent(moved, now);
    }
    std::optional<double> rate;
    for (int step = 0; step < 16; ++step) {  // 4 s at 100 kB/s
        now += milliseconds(250);
        moved += 25000;
        rate = cadence.sent(moved, now);
    }
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 8e5, 1.0);
}

// A pause shows as a falling rate, not as the rate before it.
TEST(ProgressCadence, RateFallsDuringAPause) {
    ProgressCadence cadence(kStart);
    cadence.sent(1000000, kStart + milliseconds(1000));
    const auto rate = cadence.sent(1000000, kStart + milliseconds(2000));
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 1000000.0 * 8.0 / 2.0, 1.0);
}

// 64 KiB 2 ms after the body began is no measure of the line: no rate yet.
TEST(ProgressCadence, NoRateOverLessThanAQuarterSecond) {
    ProgressCadence cadence(kStart);
    EXPECT_EQ(cadence.sent(65536, kStart + milliseconds(2)), std::nullopt);
    EXPECT_EQ(cadence.sent(2 * 65536, kStart + milliseconds(249)), std::nullopt);
    const auto rate = cadence.sent(3 * 65536, kStart + milliseconds(500));
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 3.0 * 65536 * 8 / 0.5, 1.0);
}

}  // namespace
}  // namespace vaskor::cli
