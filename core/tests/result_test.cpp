/*
 * Exercises Result on success and failure, with the same type on both sides, with move-only
 * values, in the void specialisation, and when reading the side it does not hold aborts.
 */
#include "result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vaskor {
namespace {

TEST(Result, HoldsValueOrError) {
    Result<int, std::string> ok = 7;
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, 7);
    EXPECT_EQ(ok.value_or(1), 7);

    Result<int, std::string> failed = unexpected(std::string("boom"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "boom");
    EXPECT_EQ(failed.value_or(1), 1);
}

// Which side is held depends only on whether the source is wrapped in unexpected, not on the
// types.
TEST(Result, SameTypeForValueAndErrorStaysDistinct) {
    Result<std::string, std::string> ok = std::string("value");
    Result<std::string, std::string> failed = unexpected(std::string("error"));
    EXPECT_TRUE(ok.has_value());
    EXPECT_EQ(ok.value(), "value");
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "error");
}

TEST(Result, MovesOutMoveOnlyValues) {
    Result<std::unique_ptr<int>, int> ok = std::make_unique<int>(5);
    // Only the rvalue value() can hand out the unique_ptr; the lvalue overload returns a
    // reference, which could not be moved from without std::move.
    std::unique_ptr<int> taken = std::move(ok).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

TEST(Result, VoidResult) {
    Result<void, std::string> ok;
    EXPECT_TRUE(ok.has_value());
    Result<void, std::string> failed = unexpected(std::string("no"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "no");
}

TEST(ResultDeathTest, ReadingTheMissingSideAborts) {
    Result<int, std::string> failed = unexpected(std::string("boom"));
    // The death messages are regular expressions, so the parentheses of value() and error() are
    // escaped.
    EXPECT_DEATH((void)failed.value(), "value\\(\\) called on an error");
    Result<int, std::string> ok = 1;
    EXPECT_DEATH((void)ok.error(), "error\\(\\) called on a value");
}

}  // namespace
}  // namespace vaskor
