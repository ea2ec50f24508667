// Where the program's web views may go: the window keeps to its own pages,
// a frame holds what its page puts there, popups never show anything in the
// program.

#include "navigation_policy.hpp"

#include <gtest/gtest.h>

namespace webview {
namespace {

struct Case {
    const char* url;
    Navigation window;  // as a top-level navigation of the main window
    Navigation frame;   // as a navigation of a frame inside the window's page
    Navigation popup;   // as a popup's address
};

class NavigationCases : public ::testing::TestWithParam<Case> {};

TEST_P(NavigationCases, DecideByOriginAndScheme) {
    const Case& c = GetParam();
    EXPECT_EQ(window_navigation("vaskor://localhost", c.url), c.window) << c.url;
    EXPECT_EQ(frame_navigation("vaskor://localhost", c.url), c.frame) << c.url;
    EXPECT_EQ(popup_navigation(c.url), c.popup) << c.url;
}

constexpr auto kLoad = Navigation::Load;
constexpr auto kOutside = Navigation::OpenOutside;
constexpr auto kRefuse = Navigation::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Urls, NavigationCases,
    ::testing::Values(
        // The program's own pages stay in the window and load in its frames
        // (without the page API); they never open in a popup.
        Case{"vaskor://localhost/index.html", kLoad, kLoad, kRefuse},
        Case{"vaskor://localhost/console.html#/login", kLoad, kLoad, kRefuse},
        Case{"VASKOR://LOCALHOST/console.html", kLoad, kLoad, kRefuse},
        // A look-alike of the own origin is another origin.
        Case{"vaskor://localhost.evil.example/console.html", kRefuse, kRefuse, kRefuse},
        Case{"vaskor://localhost@evil.example/", kRefuse, kRefuse, kRefuse},
        // Web addresses leave for the system browser (a sign-in, a redirect,
        // a share link, a policy page), except from a frame: a frame loads
        // without the user asking, so its address is only refused.
        Case{"https://login.microsoftonline.com/common/oauth2/v2.0/authorize?x=1", kOutside,
             kRefuse, kOutside},
        Case{"http://127.0.0.1:19100/share/abc", kOutside, kRefuse, kOutside},
        Case{"HTTPS://example.com/terms", kOutside, kRefuse, kOutside},
        Case{"mailto:support@vaskor.example", kOutside, kRefuse, kOutside},
        // Nothing else: local files, script and data addresses.
        Case{"file:///home/user/.bashrc", kRefuse, kRefuse, kRefuse},
        Case{"javascript:alert(1)", kRefuse, kRefuse, kRefuse},
        Case{"data:text/html,<script>1</script>", kRefuse, kRefuse, kRefuse},
        Case{"blob:vaskor://localhost/5d1e", kRefuse, kRefuse, kRefuse},
        Case{"https:", kRefuse, kRefuse, kRefuse}, Case{"https://", kRefuse, kRefuse, kRefuse},
        Case{"mailto:", kRefuse, kRefuse, kRefuse}, Case{"-help", kRefuse, kRefuse, kRefuse},
        // A frame's own documents: the one its page writes (srcdoc) and the
        // empty one. An empty popup is held until a page points it somewhere.
        Case{"about:srcdoc", kRefuse, kLoad, kRefuse},
        Case{"about:srcdoc#end", kRefuse, kLoad, kRefuse},
        Case{"about:blank", kRefuse, kLoad, kLoad},
        Case{"about:blank#top", kRefuse, kLoad, kRefuse},
        Case{"about:blank?x=1", kRefuse, kLoad, kRefuse},
        Case{"ABOUT:blank", kRefuse, kLoad, kRefuse}, Case{"", kRefuse, kRefuse, kLoad},
        // Other about: pages, and look-alikes of the two, are not a frame's.
        Case{"about:srcdoc?x=1", kRefuse, kRefuse, kRefuse},
        Case{"about:blankx", kRefuse, kRefuse, kRefuse},
        Case{"about:blank/x", kRefuse, kRefuse, kRefuse},
        Case{"about:BLANK", kRefuse, kRefuse, kRefuse},
        Case{"about:config", kRefuse, kRefuse, kRefuse},
        Case{"about://blank", kRefuse, kRefuse, kRefuse}));

TEST(NavigationPolicy, ADevServerWindowKeepsToTheDevServer) {
    EXPECT_EQ(window_navigation("http://localhost:1420", "http://localhost:1420/console.html"),
              Navigation::Load);
    EXPECT_EQ(window_navigation("http://localhost:1420", "http://localhost:1421/"),
              Navigation::OpenOutside);
}

// WebKitGTK asks one question for the window's and its frames' navigations.
// A frame of a page served with kPageFramePolicy can only go to its own
// documents and the program's pages, so its own documents load wherever they
// are asked for; every other address keeps the window's rules.
TEST(NavigationPolicy, AnUnattributedNavigationLoadsAFramesDocumentsAndKeepsTheWindowsRules) {
    struct Unattributed {
        const char* url;
        Navigation expected;
    };
    for (const auto& [url, expected] : {
             Unattributed{"about:srcdoc", Navigation::Load},
             Unattributed{"about:blank", Navigation::Load},
             Unattributed{"vaskor://localhost/console.html", Navigation::Load},
             Unattributed{"https://example.com/terms", Navigation::OpenOutside},
             Unattributed{"mailto:support@vaskor.example", Navigation::OpenOutside},
             Unattributed{"about:config", Navigation::Refuse},
             Unattributed{"data:text/html,x", Navigation::Refuse},
             Unattributed{"vaskor://localhost.evil.example/", Navigation::Refuse},
         }) {
        EXPECT_EQ(unattributed_navigation("vaskor://localhost", url), expected) << url;
    }
}

TEST(NavigationPolicy, AWindowWithoutAnOriginKeepsNothing) {
    EXPECT_EQ(window_navigation("", "about:blank"), Navigation::Refuse);
}

}  // namespace
}  // namespace webview
