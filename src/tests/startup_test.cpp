/*
 * Tests the start-up guards. guard_startup turns any exception from the start function into one
 * line on standard error and exit status 101. build_context_on_thread reports a failed context
 * build with its own prefix, giving the exception's message or "unknown error" for non-standard
 * throws. A successful build returns the context unchanged.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/context.hpp"

namespace vaskor {
namespace {

struct FailingStart {
    const char* name;
    std::function<void()> start;
    const char* line;  // regular expression for the line on standard error
};

void PrintTo(const FailingStart& failing, std::ostream* out) {
    *out << failing.name;
}

class StartupFailure : public ::testing::TestWithParam<FailingStart> {};

// Whatever the start-up throws, the process ends with status 101 and the
// failure on standard error instead of aborting.
TEST_P(StartupFailure, EndsWithStatus101AndOneLine) {
    // The threadsafe style re-runs the test binary for each death test, which threads started
    // during start-up require.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The regular expression must match the whole of standard error, so only the one line may be
    // written.
    EXPECT_EXIT(guard_startup(GetParam().start), ::testing::ExitedWithCode(101), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Throws, StartupFailure,
    ::testing::Values(
        FailingStart{"ThreadPoolCannotStart",
                     [] {
                         // The system's text for the error code follows "thread pool: " and varies
                         // between platforms, so the pattern matches it with .+.
                         throw std::system_error(
                             std::make_error_code(std::errc::resource_unavailable_try_again),
                             "thread pool");
                     },
                     "^error while running the application: thread pool: .+\n$"},
        FailingStart{"NonStandardException", [] { throw 42; },
                     "^error while running the application: unknown error\n$"},
        FailingStart{"ContextBuildThrowsNonStandard",
                     [] { build_context_on_thread([]() -> webview::Context { throw 7; }); },
                     "^failed to create the generated application context: unknown error\n$"},
        FailingStart{"ContextBuildThrowsStandard",
                     [] {
                         build_context_on_thread(
                             []() -> webview::Context { throw std::runtime_error("bad value"); });
                     },
                     "^failed to create the generated application context: bad value\n$"}),
    [](const ::testing::TestParamInfo<FailingStart>& test) {
        return std::string(test.param.name);
    });

TEST(StartupTest, HandsBackTheContextBuiltOnTheThread) {
    // The context built on the other thread comes back with the version set by build_context.
    const webview::Context context = build_context_on_thread(&build_context);
    EXPECT_EQ(context.package.version, "0.14.1");
}

}  // namespace
}  // namespace vaskor
