#include "app/setup.hpp"

#include <gtest/gtest.h>

#include "app/context.hpp"
#include "webview/testing/headless_app.hpp"

namespace vaskor {
namespace {

TEST(SetupTest, UserAgentCarriesTheVersion) {
    // The user agent is "VaskorClient/" followed by the version passed in.
    EXPECT_EQ(user_agent("0.14.1"), "VaskorClient/0.14.1");
}

TEST(SetupTest, CreatesTheMainWindowWithTheUserAgent) {
    webview::testing::HeadlessApp app(build_context(),
                                      [](webview::Builder& b) { b.setup(&setup_hook); });
    ASSERT_TRUE(app.built()) << app.build_error();
    const auto& windows = app.platform().windows;
    ASSERT_EQ(windows.size(), 1u);
    const auto& w = windows[0];
    EXPECT_EQ(w.config.label, "main");
    EXPECT_EQ(w.config.title, "Vaskor Client");
    EXPECT_EQ(w.config.width, 1600);
    EXPECT_EQ(w.config.height, 1000);
    EXPECT_FALSE(w.config.drag_drop_enabled);
    EXPECT_EQ(w.user_agent, "VaskorClient/0.14.1");
    EXPECT_EQ(w.url, "vaskor://localhost/index.html");
    EXPECT_FALSE(app.platform().quit_code.has_value());
}

TEST(SetupTest, FirstWindowFailureStopsLaterWindowsAndEndsStartUp) {
    auto context = build_context();
    webview::WindowConfig second = context.windows[0];
    second.label = "second";
    context.windows.push_back(second);
    testing::internal::CaptureStderr();
    webview::testing::HeadlessApp app(
        std::move(context), [](webview::Builder& b) { b.setup(&setup_hook); }, std::nullopt,
        [](webview::testing::HeadlessPlatform::Shared& p) { p.fail_window = "main"; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.platform().quit_code, 101);
    EXPECT_NE(err.find("Failed to setup app: cannot create window main"), std::string::npos) << err;
    // After main fails, the copied second window is never created.
    EXPECT_TRUE(app.platform().windows.empty());
}

TEST(SetupTest, WindowsMarkedForAutomaticCreationComeBeforeTheHook) {
    auto context = build_context();
    // With create set, the framework builds this window before the hook runs, without the custom
    // user agent.
    context.windows[0].create = true;
    webview::testing::HeadlessApp app(std::move(context),
                                      [](webview::Builder& b) { b.setup(&setup_hook); });
    // The hook then fails on the existing label and start-up ends.
    EXPECT_EQ(app.platform().quit_code, 101);
    ASSERT_EQ(app.platform().windows.size(), 1u);
    // The empty user agent shows that the one window came from automatic creation, not from the
    // hook.
    EXPECT_EQ(app.platform().windows[0].user_agent, "");
}

}  // namespace
}  // namespace vaskor
