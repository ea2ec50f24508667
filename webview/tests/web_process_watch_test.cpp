// The reasons a page's web process ends, as the log tells them.

#include "web_process_watch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace webview {
namespace {

TEST(WebProcessWatch, EachEndHasItsReason) {
    const struct {
        WebKitWebProcessTerminationReason reason;
        const char* text;
    } cases[] = {
        {WEBKIT_WEB_PROCESS_CRASHED, "the web process crashed"},
        {WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, "the web process exceeded its memory limit"},
        {WEBKIT_WEB_PROCESS_TERMINATED_BY_API, "the web process was ended by the program"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(web_process_end_reason(c.reason)), c.text) << c.reason;
    }
}

}  // namespace
}  // namespace webview
