// When a window's page is loaded again after its web process ended, and
// when it is given up.

#include "page_restarts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace webview {
namespace {

using std::chrono::seconds;

struct Case {
    const char* name;
    std::vector<int> ends;       // seconds after the first end
    std::vector<bool> reloaded;  // the answer at each end
};

class RestartCases : public ::testing::TestWithParam<Case> {};

TEST_P(RestartCases, ThirdEndWithinAMinuteGivesThePageUp) {
    const auto& c = GetParam();
    ASSERT_EQ(c.ends.size(), c.reloaded.size());
    PageRestarts restarts;  // 3 ends within a minute
    const auto start = PageRestarts::Clock::time_point{} + std::chrono::hours(1);
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
        EXPECT_EQ(restarts.ended(start + seconds(c.ends[i])), c.reloaded[i])
            << "end " << i + 1 << " at " << c.ends[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RestartCases,
    ::testing::Values(
        Case{"once", {0}, {true}}, Case{"twice_at_once", {0, 0}, {true, true}},
        Case{"three_times_at_once", {0, 0, 0}, {true, true, false}},
        Case{"three_times_within_the_minute", {0, 30, 59}, {true, true, false}},
        // The first end is a minute old when the third comes.
        Case{"third_a_minute_after_the_first", {0, 30, 60}, {true, true, true}},
        Case{"now_and_then", {0, 50, 100, 150, 200}, {true, true, true, true, true}},
        // Old ends fall out of the minute, recent ones still count.
        Case{"two_old_then_two_close", {0, 10, 100, 101}, {true, true, true, true}},
        Case{"old_one_then_three_close", {0, 100, 101, 102}, {true, true, true, false}},
        // Given up is final: the page is not loaded again, however long after.
        Case{"given_up_stays", {0, 1, 2, 600}, {true, true, false, false}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PageRestartsTest, LimitAndSpanAreTheCallersOwn) {
    PageRestarts restarts(2, seconds(10));
    const auto start = PageRestarts::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(restarts.ended(start));
    EXPECT_TRUE(restarts.ended(start + seconds(10)));
    EXPECT_EQ(restarts.recent(), 1u);
    EXPECT_FALSE(restarts.ended(start + seconds(19)));
    EXPECT_EQ(restarts.recent(), 2u);
}

}  // namespace
}  // namespace webview
