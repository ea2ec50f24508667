/*
 * Checks that PageLoads lets answers, channel messages and events reach a window only while it
 * shows a page of its own origin, and lets answers and channel messages reach only the load that
 * made the call. origin_of reduces a URL to its lower-cased scheme, host and port, or to an empty
 * string when the URL has none. The other tests drive PageLoads through open, committed,
 * call_made, ended and close, then ask may_answer, may_send_channel and may_emit. A load number of
 * 0 means the call is tied to no load, and such a call is never answered.
 */
#include "page_loads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webview {
namespace {

// One URL and the origin origin_of must give for it; an empty origin marks a URL that has no
// scheme-and-host form.
struct OriginCase {
    const char* url;
    const char* origin;
};

class OriginCases : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginCases, SchemeHostAndPort) {
    // The URL is streamed into a failure so that the failing parameter case can be told apart from
    // the others.
    EXPECT_EQ(origin_of(GetParam().url), GetParam().origin) << GetParam().url;
}

// Path, query and fragment are cut off even when they hold slashes, and scheme and host are
// lower-cased. A host that only begins with localhost, or that carries a user part, keeps its
// whole text, so it never equals the window's own origin. Opaque URLs and URLs without a scheme
// give the empty origin.
INSTANTIATE_TEST_SUITE_P(
    Urls, OriginCases,
    ::testing::Values(
        OriginCase{"vaskor://localhost/index.html", "vaskor://localhost"},
        OriginCase{"vaskor://localhost", "vaskor://localhost"},
        OriginCase{"VASKOR://LocalHost/console.html", "vaskor://localhost"},
        OriginCase{"http://localhost:1420/index.html?x=1", "http://localhost:1420"},
        OriginCase{"http://localhost:1420?x=/y", "http://localhost:1420"},
        OriginCase{"http://localhost:1420#/a/b", "http://localhost:1420"},
        OriginCase{"vaskor://localhost.evil.example/", "vaskor://localhost.evil.example"},
        OriginCase{"vaskor://localhost@evil.example/", "vaskor://localhost@evil.example"},
        OriginCase{"about:blank", ""}, OriginCase{"data:text/html,<p>x", ""},
        OriginCase{"://nothing", ""}, OriginCase{"", ""}));

// The page each window here is opened with; its origin becomes the window's own.
constexpr const char* kOwnPage = "vaskor://localhost/index.html";

// A call made by the window's page, then the window shows the documents in
// `then` one after the other: what may still reach it.
struct AfterCallCase {
    const char* name;
    std::vector<std::string> then;
    bool answer;  // the call's answer, or a message of its page's channel
    // Whether may_emit still allows events after the navigations; this depends on the origin shown
    // last, not on which load made the call.
    bool events;
};

class AfterCallCases : public ::testing::TestWithParam<AfterCallCase> {};

TEST_P(AfterCallCases, OnlyThatLoadGetsItsAnswers) {
    const auto& c = GetParam();
    PageLoads loads;
    // open records the window's own origin from its start URL; committed then marks the first
    // load, and without it call_made gives 0.
    loads.open("main", kOwnPage);
    loads.committed("main", kOwnPage);
    const auto load = loads.call_made("main", "token-A");
    ASSERT_NE(load, 0u);
    // Each committed URL starts a new load, even the same URL again, so the call's load number
    // goes stale after the first navigation.
    for (const auto& url : c.then) loads.committed("main", url);
    EXPECT_EQ(loads.may_answer("main", load), c.answer);
    EXPECT_EQ(loads.may_send_channel("main", "token-A"), c.answer);
    EXPECT_EQ(loads.may_emit("main"), c.events);
}

// Any navigation ends the call's right to an answer and to its channel. Events come back as soon
// as a page of the own origin is shown. A different port counts as a different origin, so events
// stay off.
INSTANTIATE_TEST_SUITE_P(
    Navigations, AfterCallCases,
    ::testing::Values(
        AfterCallCase{"stays", {}, true, true},
        AfterCallCase{"other_site", {"https://evil.example/index.html"}, false, false},
        AfterCallCase{"own_page_again", {"vaskor://localhost/console.html"}, false, true},
        AfterCallCase{"same_url_reloaded", {kOwnPage}, false, true},
        AfterCallCase{"other_site_then_back", {"https://evil.example/", kOwnPage}, false, true},
        AfterCallCase{"blank", {"about:blank"}, false, false},
        AfterCallCase{"data_document", {"data:text/html,<script>1</script>"}, false, false},
        AfterCallCase{
            "look_alike_host", {"vaskor://localhost.evil.example/index.html"}, false, false},
        AfterCallCase{
            "dev_server_port_differs", {"vaskor://localhost:8080/index.html"}, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Before any committed load the window shows no page, so call_made gives 0 and nothing is emitted.
TEST(PageLoadsTest, NothingReachesAWindowBeforeItsFirstPage) {
    PageLoads loads;
    loads.open("main", kOwnPage);
    EXPECT_FALSE(loads.may_emit("main"));
    EXPECT_EQ(loads.call_made("main", "t"), 0u);
    EXPECT_FALSE(loads.may_answer("main", 0));
}

// A call from a foreign page gets load 0, and a later own page does not make that 0 answerable.
TEST(PageLoadsTest, CallMadeWhileAnotherSiteIsShownIsNeverAnswered) {
    PageLoads loads;
    loads.open("main", kOwnPage);
    loads.committed("main", "https://evil.example/");
    const auto load = loads.call_made("main", "t");
    EXPECT_EQ(load, 0u);
    loads.committed("main", kOwnPage);
    EXPECT_FALSE(loads.may_answer("main", load));
    EXPECT_FALSE(loads.may_send_channel("main", "t"));
}

TEST(PageLoadsTest, ChannelBelongsToThePageThatMadeACall) {
    PageLoads loads;
    loads.open("main", kOwnPage);
    loads.committed("main", kOwnPage);
    loads.call_made("main", "token-A");
    EXPECT_TRUE(loads.may_send_channel("main", "token-A"));
    EXPECT_FALSE(loads.may_send_channel("main", "token-B"));
}

// A load number from main is refused for other, and other's navigation leaves main's load
// answerable. After close and a new open under the same label, the old number is still refused,
// and an unknown label refuses it too.
TEST(PageLoadsTest, WindowsAreApartAndLoadNumbersAreNotReused) {
    PageLoads loads;
    loads.open("main", kOwnPage);
    loads.open("other", kOwnPage);
    loads.committed("main", kOwnPage);
    loads.committed("other", kOwnPage);
    const auto load = loads.call_made("main", "t");
    EXPECT_FALSE(loads.may_answer("other", load));
    loads.committed("other", "https://evil.example/");
    EXPECT_TRUE(loads.may_answer("main", load));
    EXPECT_FALSE(loads.may_emit("other"));
    // A window closed and made again under the same label starts afresh.
    loads.close("main");
    EXPECT_FALSE(loads.may_emit("main"));
    loads.open("main", kOwnPage);
    loads.committed("main", kOwnPage);
    EXPECT_FALSE(loads.may_answer("main", load));
    EXPECT_FALSE(loads.may_answer("unknown", load));
}

// The page's web process died: its calls get no answer, nor its channels
// messages, not even in the page loaded again in its place.
TEST(PageLoadsTest, APageThatEndedGetsNothingAndItsNextLoadStartsAfresh) {
    PageLoads loads;
    loads.open("main", kOwnPage);
    loads.committed("main", kOwnPage);
    const auto load = loads.call_made("main", "token-A");
    ASSERT_NE(load, 0u);
    // ended drops the current load without starting a new one, so until the next committed nothing
    // reaches the window and call_made gives 0.
    loads.ended("main");
    EXPECT_FALSE(loads.may_answer("main", load));
    EXPECT_FALSE(loads.may_send_channel("main", "token-A"));
    EXPECT_FALSE(loads.may_emit("main"));
    EXPECT_EQ(loads.call_made("main", "token-A"), 0u);
    // The reload after the end is a new load: events resume, but the old call and its channel stay
    // refused.
    loads.committed("main", kOwnPage);
    EXPECT_FALSE(loads.may_answer("main", load));
    EXPECT_FALSE(loads.may_send_channel("main", "token-A"));
    EXPECT_TRUE(loads.may_emit("main"));
    const auto next = loads.call_made("main", "token-B");
    EXPECT_NE(next, load);
    EXPECT_TRUE(loads.may_answer("main", next));
    // Ending an unknown label leaves the other windows' loads as they were.
    loads.ended("unknown");
    EXPECT_TRUE(loads.may_answer("main", next));
}

// The own origin comes from the URL given to open, here a dev server with a port, so the fixed own
// page counts as foreign for this window.
TEST(PageLoadsTest, DevServerPagesAreTheWindowsOwn) {
    PageLoads loads;
    loads.open("main", "http://localhost:1420/index.html");
    loads.committed("main", "http://localhost:1420/console.html");
    EXPECT_NE(loads.call_made("main", "t"), 0u);
    EXPECT_TRUE(loads.may_emit("main"));
    loads.committed("main", kOwnPage);
    EXPECT_FALSE(loads.may_emit("main"));
}

}  // namespace
}  // namespace webview
