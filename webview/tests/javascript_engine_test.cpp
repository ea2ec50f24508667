// The program runs WebKit's JavaScript engine in its own process (the page
// messages are JavaScript values there). The engine is built without
// run-time type information; when one of its objects goes away, the engine's
// own code must run, not a copy of the same library function built into the
// program with the test build's type checks.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>

namespace webview {
namespace {

TEST(JavascriptEngine, AContextCanBeMadeAndReleasedAgain) {
    for (int round = 0; round < 2; ++round) {
        const std::shared_ptr<JSCContext> context(jsc_context_new(), g_object_unref);
        const std::shared_ptr<JSCValue> value(jsc_context_evaluate(context.get(), "6 * 7", -1),
                                              g_object_unref);
        EXPECT_EQ(jsc_value_to_int32(value.get()), 42) << "round " << round;
    }
}

}  // namespace
}  // namespace webview
