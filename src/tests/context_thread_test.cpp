/*
 * Tests run_on_thread_with_stack. The job runs on a separate thread with the given name and stack
 * size, the call waits for it, and success returns an empty string. A stack size the system
 * rejects returns an error text ending in the errno code, and the job never runs.
 */
#include "app/context_thread.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cerrno>
#include <string>

namespace vaskor {
namespace {

TEST(ContextThreadTest, RunsTheJobOnANamedThreadWithAnEightMebibyteStackAndWaits) {
    std::size_t stack = 0;
    std::string name;
    pthread_t self{};
    const std::string error = run_on_thread_with_stack("build_context", kContextStackSize, [&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        ASSERT_EQ(pthread_attr_getstacksize(&attr, &stack), 0);
        pthread_attr_destroy(&attr);
        std::array<char, 16> buffer{};
        pthread_getname_np(pthread_self(), buffer.data(), buffer.size());
        name = buffer.data();
        self = pthread_self();
    });
    EXPECT_EQ(error, "");
    // The check allows for the system reporting a stack at least as large as the one requested.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
    EXPECT_EQ(name, "build_context");
    // The job must not run on the calling thread.
    EXPECT_FALSE(pthread_equal(self, pthread_self()));
}

TEST(ContextThreadTest, AnImpossibleStackSizeIsReportedNotRun) {
    bool ran = false;
    // A one-byte stack is below any system minimum, so thread creation fails with EINVAL.
    const std::string error = run_on_thread_with_stack("x", 1, [&] { ran = true; });
    EXPECT_THAT(error, ::testing::EndsWith(" (os error " + std::to_string(EINVAL) + ")"));
    // The system's own error text must come before the " (os error N)" suffix.
    EXPECT_GT(error.size(), std::string(" (os error 22)").size()) << "the system's text first";
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vaskor
