// Where the program's web views may go: the window keeps to its own pages,
// popups never show anything in the program.

#include "navigation_policy.hpp"

#include <gtest/gtest.h>

namespace webview {
namespace {

struct Case {
    const char* url;
    Navigation window;  // as a top-level navigation of the main window
    Navigation popup;   // as a popup's address
};

class NavigationCases : public ::testing::TestWithParam<Case> {};

TEST_P(NavigationCases, DecideByOriginAndScheme) {
    const Case& c = GetParam();
    EXPECT_EQ(window_navigation("vaskor://localhost", c.url), c.window) << c.url;
    EXPECT_EQ(popup_navigation(c.url), c.popup) << c.url;
}

constexpr auto kLoad = Navigation::Load;
constexpr auto kOutside = Navigation::OpenOutside;
constexpr auto kRefuse = Navigation::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Urls, NavigationCases,
    ::testing::Values(
        // The program's own pages stay in the window and never open in a popup.
        Case{"vaskor://localhost/index.html", kLoad, kRefuse},
        Case{"vaskor://localhost/console.html#/login", kLoad, kRefuse},
        Case{"VASKOR://LOCALHOST/console.html", kLoad, kRefuse},
        // A look-alike of the own origin is another origin.
        Case{"vaskor://localhost.evil.example/console.html", kRefuse, kRefuse},
        Case{"vaskor://localhost@evil.example/", kRefuse, kRefuse},
        // Web addresses leave for the system browser (a sign-in, a redirect,
        // a share link, a policy page).
        Case{"https://login.microsoftonline.com/common/oauth2/v2.0/authorize?x=1", kOutside,
             kOutside},
        Case{"http://127.0.0.1:19100/share/abc", kOutside, kOutside},
        Case{"HTTPS://example.com/terms", kOutside, kOutside},
        Case{"mailto:support@vaskor.example", kOutside, kOutside},
        // Nothing else: local files, script and data addresses.
        Case{"file:///home/user/.bashrc", kRefuse, kRefuse},
        Case{"javascript:alert(1)", kRefuse, kRefuse},
        Case{"data:text/html,<script>1</script>", kRefuse, kRefuse},
        Case{"blob:vaskor://localhost/5d1e", kRefuse, kRefuse}, Case{"https:", kRefuse, kRefuse},
        Case{"https://", kRefuse, kRefuse}, Case{"mailto:", kRefuse, kRefuse},
        Case{"-help", kRefuse, kRefuse},
        // An empty popup is held until a page points it somewhere.
        Case{"about:blank", kRefuse, kLoad}, Case{"", kRefuse, kLoad}));

TEST(NavigationPolicy, ADevServerWindowKeepsToTheDevServer) {
    EXPECT_EQ(window_navigation("http://localhost:1420", "http://localhost:1420/console.html"),
              Navigation::Load);
    EXPECT_EQ(window_navigation("http://localhost:1420", "http://localhost:1421/"),
              Navigation::OpenOutside);
}

TEST(NavigationPolicy, AWindowWithoutAnOriginKeepsNothing) {
    EXPECT_EQ(window_navigation("", "about:blank"), Navigation::Refuse);
}

}  // namespace
}  // namespace webview
