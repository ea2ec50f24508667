/*
 * Drives browser_sign_in and microsoft_sign_in end to end over real loopback sockets. Each test
 * hands the flow an open_browser callback that launches no browser. It reads the sign-in URL's
 * redirect_uri port and state, then sends scripted raw HTTP requests to the listener from another
 * thread. The test then checks which request ends the wait, what each response says, which form
 * posts are refused and when the port is let go. Other tests capture standard error and the auth
 * logger, checking what the listener reports and that no secret reaches either.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "auth/authflow.hpp"
#include "auth/loopback_sockets.hpp"
#include "auth/pkce.hpp"
#include "auth/sign_in_page.hpp"
#include "log_capture.hpp"
#include "test_browser.hpp"

namespace vaskor::auth {
namespace {

using testing::body_of;
using testing::form_post;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::port_of;
using testing::query_fields;
using testing::send_raw;
using ::testing::StartsWith;
using testing::status_of;

using namespace std::chrono_literals;

// Plays the browser: when the flow opens the URL, it sends the requests that
// `script` makes from that URL's query fields, one after another, on a
// thread of its own (to ::1 with `ipv6`), and keeps the raw responses.
class ScriptedBrowser {
  public:
    using Fields = std::map<std::string, std::string>;
    using Script = std::function<std::vector<std::string>(const Fields& query)>;

    // With ipv6 set, every request goes to ::1 instead of 127.0.0.1.
    explicit ScriptedBrowser(Script script, bool ipv6 = false)
        : script_(std::move(script)), ipv6_(ipv6) {}
    ScriptedBrowser(const ScriptedBrowser&) = delete;
    ScriptedBrowser& operator=(const ScriptedBrowser&) = delete;
    // Joining here keeps the request thread, which captures this, from outliving the object, and
    // keeps a joinable std::thread from being destroyed.
    ~ScriptedBrowser() { finish(); }

    SignInSettings settings(std::chrono::milliseconds wait = 5s) {
        SignInSettings settings;
        settings.website_origin = "http://127.0.0.1:9";
        settings.microsoft_host = "127.0.0.1:9";
        settings.nonce = "4711";
        settings.browser_wait = wait;
        settings.pause_before_browser = 0ms;
        // Each object serves one sign-in: a second call would assign to thread_ while it is still
        // joinable, and std::thread answers that by terminating.
        settings.open_browser = [this](const std::string& url) -> Result<bool, IoError> {
            url_ = url;
            const Fields query = query_fields(url);
            const std::uint16_t port = port_of(query.at("redirect_uri"));
            // query and port are copied into the thread. The requests go out one at a time, each
            // after send_raw has returned the previous response.
            thread_ = std::thread([this, query, port] {
                for (const std::string& request : script_(query)) {
                    std::string response = send_raw(port, request, false, ipv6_);
                    std::lock_guard lock(mutex_);
                    responses_.push_back(std::move(response));
                }
            });
            return true;
        };
        return settings;
    }

    // Waits for the script to end; answers the responses.
    std::vector<std::string> finish() {
        // Tests call this, and the destructor calls it again; the joinable check makes the second
        // call only copy the responses.
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        return responses_;
    }

    const std::string& url() const { return url_; }

  private:
    Script script_;
    bool ipv6_;
    std::string url_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> responses_;
};

// Reduces raw responses to their status codes so a whole exchange is compared in one EXPECT.
std::vector<int> statuses(const std::vector<std::string>& responses) {
    std::vector<int> out;
    for (const auto& response : responses) out.push_back(status_of(response));
    return out;
}

// Selects browser_sign_in (Service) or microsoft_sign_in (Microsoft) in tests that run both.
enum class Flow { Service, Microsoft };

// Names the flow in test listings.
void PrintTo(Flow flow, std::ostream* os) {
    *os << (flow == Flow::Service ? "service" : "microsoft");
}

// A chunked form post whose single 9-byte chunk is token=abc; with no Content-Length the listener
// does not take it as the callback and answers 404.
const std::string kChunkedPost =
    "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n\r\n9\r\ntoken=abc\r\n0\r\n\r\n";

TEST(BrowserSignIn, AnswersThePostedTokenAfterTheBrowsersOtherRequests) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
        // Expected answers in order: the query-string GET, the favicon and the chunked post get
        // 404. The post holding a lone 0xE9 byte, which is not UTF-8, gets a plain 400 Bad Request
        // rather than the refused page. Only the last post ends the flow.
        return std::vector<std::string>{
            // The redirect with the fields in the query: not the callback.
            "GET /?state=" + query.at("state") + "&token=abc HTTP/1.1\r\nHost: localhost\r\n\r\n",
            "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
            kChunkedPost,
            form_post("state=x&token=\xE9"),
            form_post("token=first&state=" + query.at("state") + "&token=tok%2B1+2&extra=1"),
        };
    });
    // The responses are read only after finish() has joined the request thread.
    auto token = browser_sign_in(browser.settings());
    const auto responses = browser.finish();
    ASSERT_TRUE(token) << token.error();
    // token appears twice in the last post and the later value wins. tok%2B1+2 decodes to tok+1 2:
    // the escape gives a plus and the bare plus gives a space. The extra field is ignored.
    EXPECT_EQ(*token, "tok+1 2");
    EXPECT_EQ(statuses(responses), (std::vector<int>{404, 404, 404, 400, 200}));
    EXPECT_EQ(body_of(responses[1]), "Not Found");
    EXPECT_EQ(body_of(responses[3]), "Bad Request");
    EXPECT_EQ(body_of(responses[4]), sign_in_received_page());
    EXPECT_THAT(responses[4], HasSubstr("Content-Type: text/html\r\n"));
}

TEST(BrowserSignIn, SendsTheBrowserToTheLoginPageWithRedirectAndState) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
        return std::vector<std::string>{form_post("state=" + query.at("state") + "&token=t")};
    });
    ASSERT_TRUE(browser_sign_in(browser.settings()));
    const auto query = query_fields(browser.url());
    EXPECT_THAT(browser.url(),
                StartsWith("http://127.0.0.1:9/login?redirect_uri=http%3A%2F%2Flocalhost%3A"));
    EXPECT_THAT(query.at("redirect_uri"), ::testing::MatchesRegex("http://localhost:[0-9]+"));
    const std::string& state = query.at("state");
    // 43 characters drawn from kVerifierAlphabet.
    EXPECT_EQ(state.size(), 43u);
    EXPECT_EQ(state.find_first_not_of(kVerifierAlphabet), std::string::npos);
    // The state needs no escaping, so the URL carries it as drawn.
    EXPECT_THAT(browser.url(), HasSubstr("&state=" + state));
}

struct RefusalCase {
    std::string name;
    std::function<std::string(const std::string& state)> body;
    std::string error;
};

// Names the case in test listings.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class BrowserSignInRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A post with the right state but no usable token ends the sign-in with an error; a post with a
// wrong state is refused instead, and the wait goes on.
TEST_P(BrowserSignInRefusal, EndsWithTheCheckThatFailed) {
    const RefusalCase& c = GetParam();
    ScriptedBrowser browser([&c](const ScriptedBrowser::Fields& query) {
        return std::vector<std::string>{form_post(c.body(query.at("state")))};
    });
    auto token = browser_sign_in(browser.settings());
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error(), c.error);
}

// Swaps the case of each ASCII letter and leaves other characters alone, giving a state that would
// match only if states were compared without regard to case.
std::string flip_case(std::string text) {
    for (char& c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (std::islower(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

// The error both refusal cases end with.
const std::string kNoToken = "the sign-in didn't return a token";

INSTANTIATE_TEST_SUITE_P(Cases, BrowserSignInRefusal,
                         ::testing::Values(RefusalCase{"token_missing",
                                                       [](const std::string& state) {
                                                           return "state=" + state;
                                                       },
                                                       kNoToken},
                                           RefusalCase{"token_empty",
                                                       [](const std::string& state) {
                                                           // An empty token counts as no token.
                                                           return "state=" + state + "&token=";
                                                       },
                                                       kNoToken}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(BrowserSignIn, TimesOutAndReleasesThePortWhenNothingArrives) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields&) {
        return std::vector<std::string>{"GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
                                        kChunkedPost};
    });
    // Neither request counts as the callback, so the 300 ms wait must run out on its own; both
    // requests still got their 404.
    auto token = browser_sign_in(browser.settings(300ms));
    EXPECT_EQ(statuses(browser.finish()), (std::vector<int>{404, 404}));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error(), "timed out waiting for the browser sign-in");
    const std::uint16_t port = port_of(query_fields(browser.url()).at("redirect_uri"));
    // The listener thread ends by itself shortly after it was stopped.
    std::string late;
    // Polls up to 200 times 10 ms apart, about two seconds, until a post finds no listener and
    // send_raw gives back an empty string.
    for (int attempt = 0; attempt < 200; ++attempt) {
        late = send_raw(port, form_post("token=late"));
        if (late.empty()) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(late, "");
}

TEST(BrowserSignIn, ReportsABrowserThatCannotBeOpenedAndStopsTheListener) {
    SignInSettings settings;
    settings.website_origin = "http://127.0.0.1:9";
    settings.pause_before_browser = 0ms;
    std::string url;
    // Records the URL so the port can be found, then fails as a missing URL handler would.
    settings.open_browser = [&url](const std::string& u) -> Result<bool, IoError> {
        url = u;
        return unexpected(IoError{IoErrorKind::NotFound, "No such file or directory (os error 2)"});
    };
    auto token = browser_sign_in(settings);
    ASSERT_FALSE(token);
    // The IoError's message is kept after a fixed prefix.
    EXPECT_EQ(token.error(),
              "could not open the browser to sign in: No such file or directory (os error 2)");
    const std::uint16_t port = port_of(query_fields(url).at("redirect_uri"));
    std::string late = "x";
    // The same polling as in the time-out test: the listener must be gone within about two seconds
    // of the failed open.
    for (int attempt = 0; attempt < 200 && !late.empty(); ++attempt) {
        late = send_raw(port, form_post("token=late"));
        if (!late.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(late, "");
}

// A sign-in whose browser tab was left unfinished gives way to the next one
// started with the same settings: its wait ends at once, its listener stops,
// so that the abandoned tab can no longer sign in, and the new one signs in.
TEST(BrowserSignIn, ANewSignInEndsTheWaitOfAnAbandonedOne) {
    SignInSettings abandoned;
    abandoned.website_origin = "http://127.0.0.1:9";
    abandoned.microsoft_host = "127.0.0.1:9";
    abandoned.pause_before_browser = 0ms;
    abandoned.browser_wait = 60s;
    // Fulfilled once open_browser runs, so the main thread waits until the first sign-in is
    // listening before it starts the next.
    std::promise<std::string> opened;
    abandoned.open_browser = [&opened](const std::string& url) -> Result<bool, IoError> {
        opened.set_value(url);
        return true;
    };
    // Runs the first sign-in on its own thread with a 60 s wait, far longer than this test waits,
    // so only its replacement can end it in time.
    auto first = std::async(std::launch::async, [&] { return browser_sign_in(abandoned); });
    const std::string first_url = opened.get_future().get();
    const std::uint16_t first_port = port_of(query_fields(first_url).at("redirect_uri"));

    for (const Flow flow : {Flow::Microsoft, Flow::Service}) {
        ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
            return std::vector<std::string>{
                form_post("token=new&id_token=new&state=" + query.at("state"))};
        });
        SignInSettings next = browser.settings();
        // Sharing the waiting member is what lets a later sign-in end an earlier one's wait; both
        // flows in the loop get it.
        next.waiting = abandoned.waiting;
        if (flow == Flow::Service) {
            auto token = browser_sign_in(next);
            ASSERT_TRUE(token) << token.error();
            EXPECT_EQ(*token, "new");
        } else {
            auto result = microsoft_sign_in("client", next);
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(result->id_token, std::optional<std::string>("new"));
        }
        // The Microsoft sign-in runs first and replaces the abandoned wait; the service sign-in
        // after it shares the same waiting with nothing left to replace.
        if (flow == Flow::Microsoft) {
            ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
            auto token = first.get();
            ASSERT_FALSE(token);
            EXPECT_EQ(token.error(), "the sign-in was replaced by a newer sign-in");
        }
    }
    // The first listener's port no longer answers, even a post carrying that request's own state.
    EXPECT_EQ(
        send_raw(first_port, form_post("token=late&state=" + query_fields(first_url).at("state"))),
        "");
}

TEST(MicrosoftSignIn, BuildsTheAuthorisationRequestWithPkce) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
        return std::vector<std::string>{
            form_post("id_token=eyJ.x-y_z&session_state=s&state=" + query.at("state"))};
    });
    auto result = microsoft_sign_in("11111111-2222-3333-4444-555555555555", browser.settings());
    ASSERT_TRUE(result) << result.error();
    const std::string& url = browser.url();
    // Cuts out the encoded redirect between the two parameter names; 14 is the length of
    // &redirect_uri=.
    const std::string encoded_redirect =
        url.substr(url.find("&redirect_uri=") + 14,
                   url.find("&code_challenge=") - url.find("&redirect_uri=") - 14);
    // The request goes over https to microsoft_host and asks for an id_token by form_post. It
    // carries the S256 challenge of the code_verifier the result hands back, the nonce from the
    // settings, a percent-encoded scope, and the parameters in this order.
    EXPECT_EQ(url,
              "https://127.0.0.1:9/common/oauth2/v2.0/authorize"
              "?client_id=11111111-2222-3333-4444-555555555555&response_mode=form_post"
              "&response_type=id_token&redirect_uri=" +
                  encoded_redirect + "&code_challenge=" + s256_challenge(result->code_verifier) +
                  "&code_challenge_method=S256"
                  "&scope=openid%20profile%20email%20offline_access%20User.Read"
                  "&nonce=4711&prompt=select_account&state=" +
                  query_fields(url).at("state"));
    EXPECT_THAT(encoded_redirect, StartsWith("http%3A%2F%2Flocalhost%3A"));
    EXPECT_EQ(query_fields(url).at("redirect_uri"), result->redirect_uri);
    // The verifier is 128 characters, while the state, like the service flow's, is 43.
    EXPECT_EQ(result->code_verifier.size(), 128u);
    EXPECT_EQ(result->id_token, std::optional<std::string>("eyJ.x-y_z"));
    const std::string state = query_fields(url).at("state");
    EXPECT_EQ(state.size(), 43u);
    EXPECT_EQ(state.find_first_not_of(kVerifierAlphabet), std::string::npos);
}

TEST(MicrosoftSignIn, EachRequestHasAStateOfItsOwn) {
    std::vector<std::string> states;
    // Two sign-ins in a row; the script records the state each URL carried.
    for (int i = 0; i < 2; ++i) {
        ScriptedBrowser browser([&states](const ScriptedBrowser::Fields& query) {
            states.push_back(query.at("state"));
            return std::vector<std::string>{form_post("id_token=t&state=" + query.at("state"))};
        });
        ASSERT_TRUE(microsoft_sign_in("client", browser.settings()));
    }
    ASSERT_EQ(states.size(), 2u);
    EXPECT_NE(states[0], states[1]);
}

struct IdTokenCase {
    std::string name;
    std::string body;
    std::optional<std::string> id_token;
};

// Names the case in test listings.
void PrintTo(const IdTokenCase& c, std::ostream* os) {
    *os << c.name;
}

class MicrosoftCallback : public ::testing::TestWithParam<IdTokenCase> {};

TEST_P(MicrosoftCallback, IdTokenIsPresentExactlyWhenPosted) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
        return std::vector<std::string>{form_post(GetParam().body + "&state=" + query.at("state"))};
    });
    auto result = microsoft_sign_in("client", browser.settings());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->id_token, GetParam().id_token);
}

// An empty id_token is kept as an empty string. A callback without one, even one carrying only an
// error field or nothing but the state, still succeeds with nullopt.
INSTANTIATE_TEST_SUITE_P(Cases, MicrosoftCallback,
                         ::testing::Values(IdTokenCase{"present", "id_token=abc", "abc"},
                                           IdTokenCase{"empty", "id_token=", ""},
                                           IdTokenCase{"absent", "error=access_denied",
                                                       std::nullopt},
                                           IdTokenCase{"only_the_state", "", std::nullopt}),
                         [](const auto& param_info) { return param_info.param.name; });

struct ForeignCallbackCase {
    std::string name;
    std::function<std::string(const std::string& state)> body;
};

// Names the case in test listings.
void PrintTo(const ForeignCallbackCase& c, std::ostream* os) {
    *os << c.name;
}

// Every foreign form is tried against both flows: two flows times six bodies gives twelve tests,
// named service_ or microsoft_ followed by the case.
class ForeignCallback : public ::testing::TestWithParam<std::tuple<Flow, ForeignCallbackCase>> {};

// Another local process that posts a form of its own choosing to the
// listener does not know the request's state: its form is refused with a
// page that says so, and the browser's own callback after it still signs in.
TEST_P(ForeignCallback, IsRefusedAndTheWaitGoesOn) {
    // The foreign post goes first and the real callback second: the first must get 400 with the
    // refused page, the second 200 with the received page.
    const auto& [flow, c] = GetParam();
    ScriptedBrowser browser([&c](const ScriptedBrowser::Fields& query) {
        const std::string& state = query.at("state");
        return std::vector<std::string>{form_post(c.body(state)),
                                        form_post("token=real&id_token=eyJ.real&state=" + state)};
    });
    std::string answer;
    if (flow == Flow::Service) {
        auto token = browser_sign_in(browser.settings());
        ASSERT_TRUE(token) << token.error();
        answer = *token;
    } else {
        auto result = microsoft_sign_in("client", browser.settings());
        ASSERT_TRUE(result) << result.error();
        answer = result->id_token.value_or("");
    }
    EXPECT_EQ(answer, flow == Flow::Service ? "real" : "eyJ.real");
    const auto responses = browser.finish();
    EXPECT_EQ(statuses(responses), (std::vector<int>{400, 200}));
    EXPECT_EQ(body_of(responses[0]), sign_in_refused_page());
    EXPECT_THAT(responses[0], HasSubstr("Content-Type: text/html\r\n"));
    EXPECT_EQ(body_of(responses[1]), sign_in_received_page());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignCallback,
    ::testing::Combine(
        ::testing::Values(Flow::Service, Flow::Microsoft),
        ::testing::Values(
            ForeignCallbackCase{"forged_token",
                                [](const std::string&) {
                                    return std::string("token=forged&id_token=eyJ.forged.sig");
                                }},
            ForeignCallbackCase{"empty_post", [](const std::string&) { return std::string(); }},
            ForeignCallbackCase{"another_requests_state",
                                [](const std::string&) {
                                    // A well-formed 43-character state that is not this request's.
                                    return "token=forged&id_token=eyJ.forged.sig&state=" +
                                           std::string(43, 'A');
                                }},
            ForeignCallbackCase{"state_differs_in_case_only",
                                [](const std::string& state) {
                                    // Only the letter case differs, so the state comparison must
                                    // be case-sensitive for this to be refused.
                                    return "token=t&id_token=t&state=" + flip_case(state);
                                }},
            ForeignCallbackCase{
                "state_empty",
                [](const std::string&) { return std::string("token=t&id_token=t&state="); }},
            // The state must be the whole value, not a part of it.
            ForeignCallbackCase{
                "state_with_more",
                [](const std::string&
                       state) { return "token=t&id_token=t&state=" + state + "x"; }})),
    [](const auto& param_info) {
        return std::string(std::get<0>(param_info.param) == Flow::Service ? "service_"
                                                                          : "microsoft_") +
               std::get<1>(param_info.param).name;
    });

TEST(MicrosoftSignIn, TimesOutWithoutACallback) {
    ScriptedBrowser browser([](const ScriptedBrowser::Fields& query) {
        // The fields in the query string do not count.
        return std::vector<std::string>{"GET /?id_token=abc&state=" + query.at("state") +
                                        " HTTP/1.1\r\nHost: localhost\r\n\r\n"};
    });
    // The GET carrying id_token and the right state in its query gets 404, and the 200 ms wait
    // then runs out.
    auto result = microsoft_sign_in("client", browser.settings(200ms));
    EXPECT_EQ(statuses(browser.finish()), std::vector<int>{404});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "timed out waiting for the browser sign-in");
}

struct RawRequestCase {
    std::string name;
    std::string request;
    // The browser closes its sending side after the request; it then takes
    // no answer, and none is checked.
    bool cut_short;
    int status;
    std::string body;
    // A line the listener writes to standard error for this request.
    std::string console;
};

// Names the case in test listings.
void PrintTo(const RawRequestCase& c, std::ostream* os) {
    *os << c.name;
}

class ListenerRawRequest : public ::testing::TestWithParam<RawRequestCase> {};

// A request that is not the callback is answered and the wait goes on: the
// form post that follows it still ends the flow.
TEST_P(ListenerRawRequest, IsAnsweredAndTheWaitGoesOn) {
    const RawRequestCase& c = GetParam();
    // Capture starts before the flow, so the listener's lines about the raw request are caught.
    testing::ConsoleAndLogCapture capture;
    std::string first;
    std::thread browser;
    SignInSettings settings;
    settings.microsoft_host = "127.0.0.1:9";
    settings.nonce = "4711";
    // 20 s leaves room for the listener's read time-out in body_stalls to pass before the callback
    // can be served.
    settings.browser_wait = 20s;
    settings.pause_before_browser = 0ms;
    settings.open_browser = [&](const std::string& url) -> Result<bool, IoError> {
        const auto query = query_fields(url);
        const std::uint16_t port = port_of(query.at("redirect_uri"));
        const std::string callback = form_post("id_token=after&state=" + query.at("state"));
        // c and first are captured by reference; the thread is joined before either is read or the
        // test returns.
        browser = std::thread([&c, &first, port, callback] {
            // The callback goes out only after send_raw has returned for the raw request, and its
            // response is not kept.
            first = send_raw(port, c.request, c.cut_short);
            send_raw(port, callback);
        });
        return true;
    };
    auto result = microsoft_sign_in("client", settings);
    if (browser.joinable()) browser.join();
    // The text is taken once both requests are done, so it holds the lines for both.
    const std::string console = capture.finish();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->id_token, std::optional<std::string>("after"));
    EXPECT_THAT(console, HasSubstr(c.console));
    // A request cut short gets no readable answer, so only the console line is checked.
    if (c.cut_short) return;
    EXPECT_EQ(status_of(first), c.status);
    EXPECT_EQ(body_of(first), c.body);
    // Answers to requests that are not the callback are plain text, while the callback gets an
    // HTML page.
    EXPECT_THAT(first, HasSubstr("Content-Type: text/plain; charset=UTF-8\r\n"));
}

// Content-Length 40 with only the 14 bytes of id_token=early sent: cut short, the read fails when
// the stream ends; left open, it fails at the read time-out. A Content-Length that is no number
// means no body length, so such a request is answered 404. In get_body_not_utf8, 12 is the 9 bytes
// of id_token= plus three 0xE9 bytes, so the body arrives whole and fails only the UTF-8 check.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenerRawRequest,
    ::testing::Values(
        RawRequestCase{"body_cut_short",
                       "POST /cb HTTP/1.1\r\nHost: localhost\r\nContent-Length: 40\r\n\r\n"
                       "id_token=early",
                       true, 400, "Bad Request",
                       "received request! method: Post, url: /cb\n"
                       "could not read sign-in callback: "},
        // The server gives up on the missing bytes after its read time-out.
        RawRequestCase{"body_stalls",
                       "POST /cb HTTP/1.1\r\nHost: localhost\r\nContent-Length: 40\r\n\r\n"
                       "id_token=early",
                       false, 400, "Bad Request", "could not read sign-in callback: "},
        RawRequestCase{"chunked_body_broken",
                       "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "zz\r\n",
                       false, 400, "Bad Request",
                       "received request! method: Post, url: /\ncould not read sign-in callback: "},
        RawRequestCase{"length_not_a_number",
                       "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: none\r\n\r\n", false,
                       404, "Not Found", "received request! method: Post, url: /\n"},
        // The server reads no body for a GET; a length that is no number
        // announces none, so the request is only one without a body length.
        RawRequestCase{"get_length_not_a_number",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: abc\r\n\r\n", false,
                       404, "Not Found", "received request! method: Get, url: /\n"},
        RawRequestCase{"get_without_length", "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
                       false, 404, "Not Found",
                       "received request! method: Get, url: /favicon.ico\n"},
        // A GET's declared body is read like any other: chunked, it has no
        // body length; cut short or not UTF-8, it cannot be read.
        RawRequestCase{"get_chunked_body",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "b\r\nid_token=ch\r\n0\r\n\r\n",
                       false, 404, "Not Found", "received request! method: Get, url: /\n"},
        RawRequestCase{"get_chunked_with_extension_and_trailer",
                       "OPTIONS / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "4;ext=1\r\na=b&\r\n3\r\nc=d\r\n0\r\nX-Trailer: t\r\n\r\n",
                       false, 404, "Not Found", "received request! method: Options, url: /\n"},
        RawRequestCase{"get_chunked_body_not_utf8",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "2\r\n\xC3\x28\r\n0\r\n\r\n",
                       false, 400, "Bad Request",
                       "could not read sign-in callback: stream did not contain valid UTF-8\n"},
        RawRequestCase{"get_chunked_size_not_hex",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "zz\r\n",
                       false, 400, "Bad Request",
                       "could not read sign-in callback: the request body could not be read\n"},
        RawRequestCase{"get_body_cut_short",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 40\r\n\r\n"
                       "id_token=early",
                       true, 400, "Bad Request",
                       "received request! method: Get, url: /\n"
                       "could not read sign-in callback: the request body could not be read\n"},
        RawRequestCase{"get_body_not_utf8",
                       "GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 12\r\n\r\n"
                       "id_token=\xE9\xE9\xE9",
                       false, 400, "Bad Request",
                       "received request! method: Get, url: /\n"
                       "could not read sign-in callback: stream did not contain valid UTF-8\n"}),
    [](const auto& param_info) { return param_info.param.name; });

struct MethodCase {
    std::string name;
    std::string method;
};

// Names the case in test listings.
void PrintTo(const MethodCase& c, std::ostream* os) {
    *os << c.name;
}

class ListenerMethod : public ::testing::TestWithParam<MethodCase> {};

// Whatever its method, the first request with a declared body length and a
// readable body is the callback.
TEST_P(ListenerMethod, ARequestWithADeclaredBodyEndsTheWait) {
    const MethodCase& c = GetParam();
    ScriptedBrowser browser([&c](const ScriptedBrowser::Fields& query) {
        // The Content-Length is computed from this body; the path /cb and the query x=1 play no
        // part in choosing the callback.
        const std::string body = "state=" + query.at("state") + "&token=tok%2B1+2";
        return std::vector<std::string>{c.method +
                                        " /cb?x=1 HTTP/1.1\r\nHost: localhost\r\n"
                                        "Content-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body};
    });
    auto token = browser_sign_in(browser.settings());
    const auto responses = browser.finish();
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "tok+1 2");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(status_of(responses[0]), 200);
    // A HEAD response carries no body, so only its status is checked.
    if (c.method != "HEAD") {
        EXPECT_EQ(body_of(responses[0]), sign_in_received_page());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerMethod,
                         ::testing::Values(MethodCase{"get", "GET"},
                                           MethodCase{"options", "OPTIONS"},
                                           MethodCase{"head", "HEAD"}, MethodCase{"trace", "TRACE"},
                                           MethodCase{"put", "PUT"}),
                         [](const auto& param_info) { return param_info.param.name; });

// Binds an ephemeral port on ::1 and lets it go at once; success means the machine has an IPv6
// loopback.
bool has_ipv6_loopback() {
    return listen_on_loopback(AF_INET6, 0).has_value();
}

// A browser that resolves "localhost" to ::1 first reaches this listener,
// not whatever another user could have bound there.
TEST(SignInListener, TakesTheCallbackOnTheIpv6LoopbackToo) {
    if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    // Both the favicon GET and the callback go to ::1, not to 127.0.0.1.
    ScriptedBrowser browser(
        [](const ScriptedBrowser::Fields& query) {
            return std::vector<std::string>{
                "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
                form_post("state=" + query.at("state") + "&token=over-v6")};
        },
        /*ipv6=*/true);
    auto token = browser_sign_in(browser.settings());
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "over-v6");
    EXPECT_EQ(statuses(browser.finish()), (std::vector<int>{404, 200}));
}

TEST(SignInListener, HoldsTheRedirectPortOnBothLoopbackAddresses) {
    if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    int ipv6_bind_error = 0;
    int ipv4_bind_error = 0;
    // Runs on the browser thread before any request is sent, while the flow holds the port; a
    // socket that did bind would close when its Result goes out of scope.
    ScriptedBrowser browser([&](const ScriptedBrowser::Fields& query) {
        // Another local user tries the port while the flow waits.
        const std::uint16_t port = port_of(query.at("redirect_uri"));
        auto v6 = listen_on_loopback(AF_INET6, port);
        ipv6_bind_error = v6 ? 0 : v6.error();
        auto v4 = listen_on_loopback(AF_INET, port);
        ipv4_bind_error = v4 ? 0 : v4.error();
        return std::vector<std::string>{form_post("state=" + query.at("state") + "&token=t")};
    });
    ASSERT_TRUE(browser_sign_in(browser.settings()));
    browser.finish();
    EXPECT_EQ(ipv6_bind_error, EADDRINUSE);
    EXPECT_EQ(ipv4_bind_error, EADDRINUSE);
}

// The callback on one address ends the serving on both.
TEST(SignInListener, ReleasesThePortOnBothAddressesOnceTheCallbackArrived) {
    // The callback arrives over ::1, and the checks below cover the IPv4 side as well.
    if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    std::string second;
    ScriptedBrowser browser(
        [](const ScriptedBrowser::Fields& query) {
            return std::vector<std::string>{
                form_post("state=" + query.at("state") + "&token=first")};
        },
        /*ipv6=*/true);
    SignInSettings settings = browser.settings();
    auto token = browser_sign_in(settings);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "first");
    // Both servers have stopped: the port is free on both addresses.
    const std::uint16_t port = port_of(query_fields(browser.url()).at("redirect_uri"));
    // There is no polling here: once browser_sign_in has returned, neither address may answer.
    EXPECT_EQ(send_raw(port, form_post("token=late")), "");
    EXPECT_EQ(send_raw(port, form_post("token=late"), false, /*ipv6=*/true), "");
}

TEST(SignInConsole, NoTokenStateOrCallbackValueIsWrittenOrLogged) {
    testing::ConsoleAndLogCapture capture;
    std::string state_seen;
    ScriptedBrowser browser([&state_seen](const ScriptedBrowser::Fields& query) {
        state_seen = query.at("state");
        // Secrets go out in a query string, in a post whose body is not UTF-8, and in the real
        // callback next to a password field. The literal is split after \xFF so the B, A and D
        // that follow are not read as more hex digits of that escape.
        return std::vector<std::string>{
            "GET /?token=QUERYSECRET HTTP/1.1\r\nHost: localhost\r\n\r\n",
            form_post("token=\xFF"
                      "BADSECRET"),
            form_post("state=" + query.at("state") + "&token=TOKENSECRET&password=PWSECRET")};
    });
    auto token = browser_sign_in(browser.settings());
    browser.finish();
    const std::string text = capture.finish();
    ASSERT_TRUE(token);
    // The method, URL and field names may appear, but no field value.
    EXPECT_THAT(text, HasSubstr("received request! method: Post, url: /"));
    EXPECT_THAT(text, HasSubstr("auth callback field: token"));
    EXPECT_THAT(text, HasSubstr("server closed"));
    EXPECT_THAT(text, Not(HasSubstr("SECRET")));
    // The state must be a real 43-character value, or its absence from the text would prove
    // nothing.
    ASSERT_EQ(state_seen.size(), 43u);
    EXPECT_THAT(text, Not(HasSubstr(state_seen)));
}

}  // namespace
}  // namespace vaskor::auth
