// The browser sign-in commands through the dispatcher: a test browser posts
// the callback to the loopback listener, and a stand-in exchange endpoint on
// 127.0.0.1 answers each reply form.

#include "commands/login_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "auth/percent_codec.hpp"
#include "command_test_support.hpp"
#include "log_capture.hpp"
#include "test_browser.hpp"

namespace vaskor::commands {
namespace {

using testing::FakeHost;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using json = nlohmann::json;
using namespace std::chrono_literals;
namespace browser = auth::testing;

// The service's id-token exchange on 127.0.0.1: answers every POST to
// /v5/auth/client/callback with the status and body set by the test.
class ExchangeEndpoint {
  public:
    ExchangeEndpoint() {
        // Each POST is recorded under the mutex and answered with whatever reply() last set; a
        // Location header is added only when one was given, which lets a 302 point the client at
        // /moved.
        server_.Post("/v5/auth/client/callback",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(mutex_);
                         content_types_.push_back(req.get_header_value("Content-Type"));
                         bodies_.push_back(req.body);
                         res.status = status_;
                         if (!location_.empty()) res.set_header("Location", location_);
                         res.set_content(reply_, "application/json");
                     });
        // Answers a fixed jwt, so a sign-in that ends with "after-redirect" proves the client
        // followed the 302 with a GET here.
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            res.set_content(R"({"jwt":"after-redirect"})", "application/json");
        });
        // The port is known as soon as bind returns, so api_base() is valid before listening
        // starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // Copying is removed because both handlers and the thread capture this.
    ExchangeEndpoint(const ExchangeEndpoint&) = delete;
    ExchangeEndpoint& operator=(const ExchangeEndpoint&) = delete;
    // stop() must come first: listen_after_bind only returns once the server is stopped, so
    // joining first would block forever.
    ~ExchangeEndpoint() {
        server_.stop();
        thread_.join();
    }

    // The base ends in /v5, so the command's exchange path lands on the route registered above.
    std::string api_base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v5"; }
    // Omitting location clears any earlier one, so later replies carry no Location header.
    void reply(int status, std::string body, std::string location = {}) {
        std::lock_guard lock(mutex_);
        status_ = status;
        reply_ = std::move(body);
        location_ = std::move(location);
    }
    // Returns a copy, so callers can inspect it without holding the lock while the server thread
    // keeps writing.
    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> content_types() const {
        std::lock_guard lock(mutex_);
        return content_types_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    // Until a test calls reply(), every POST gets 200 with an empty body.
    int status_ = 200;
    std::string reply_;
    std::string location_;
    std::vector<std::string> bodies_;
    std::vector<std::string> content_types_;
};

// Fixture shared by the tests: each one gets its own exchange endpoint and host, and records the
// opened URLs and the threads that post browser forms.
class LoginCommands : public ::testing::Test {
  protected:
    using Body = std::function<std::string(const std::map<std::string, std::string>& query)>;

    // Settings whose browser posts `body` (made from the authorisation URL's
    // query) to the listener; a null body posts nothing.
    CommandSettings settings(Body body, std::chrono::milliseconds wait = 5s) {
        CommandSettings s;
        s.sign_in.website_origin = "http://127.0.0.1:9";
        s.sign_in.microsoft_host = "127.0.0.1:9";
        // A fixed nonce, so the URL test can match "&nonce=1234".
        s.sign_in.nonce = "1234";
        s.sign_in.browser_wait = wait;
        // No pause, so a test's time goes only to the browser wait it sets.
        s.sign_in.pause_before_browser = 0ms;
        // Stands in for the browser: it records the URL, and when a body is given, posts it to the
        // loopback port named by redirect_uri from another thread. It returns true at once, so the
        // command moves on to wait on its listener while the post arrives.
        s.sign_in.open_browser = [this,
                                  body](const std::string& url) -> Result<bool, auth::IoError> {
            const auto query = browser::query_fields(url);
            std::lock_guard lock(mutex_);
            urls_.push_back(url);
            if (body) {
                const auto port = browser::port_of(query.at("redirect_uri"));
                const std::string request = browser::form_post(body(query));
                threads_.emplace_back([port, request] { browser::send_raw(port, request); });
            }
            return true;
        };
        // The client id appears verbatim in the authorisation URL checked by
        // VkLoginSendsTheMicrosoftRequestAndInstallsTheClient.
        s.microsoft_client_id = "11111111-2222-3333-4444-555555555555";
        s.api_base = endpoint_.api_base();
        return s;
    }

    // Runs `command` on a dispatcher with `s`; answers the LoginResponse.
    json sign_in(const std::string& command, CommandSettings s) {
        // Each call builds a fresh dispatcher, so sign-in state does not carry over between two
        // sign_in calls in one test.
        CommandDispatcher dispatcher(std::move(s), 2);
        const auto outcome = testing::call(dispatcher, host_, command);
        EXPECT_TRUE(outcome.answer);
        // Returns null so the test goes on; any later at() on it throws, and gtest reports that.
        if (!outcome.answer) return nullptr;
        // A failed login is carried as success:false inside an ok answer, never as a rejected
        // command.
        EXPECT_TRUE(outcome.answer->ok) << "the sign-in commands never reject";
        EXPECT_EQ(outcome.answers, 1u);
        return outcome.answer->value;
    }

    // Settings with a long wait whose first browser page is left unfinished
    // (its URL goes to `first_opened`) and whose later ones post `token` as
    // both the token and the ID token.
    CommandSettings leaving_the_first(std::promise<std::string>& first_opened,
                                      const std::string& token) {
        // The 60s wait is far longer than the 10s and 5s bounds the tests put on the first call,
        // so that call can only end early by being replaced or cancelled.
        CommandSettings s = settings(nullptr, 60s);
        // Shared, so the count survives copies of the lambda; only the first call touches
        // first_opened, which is captured by reference and set only once.
        auto opened = std::make_shared<int>(0);
        s.sign_in.open_browser = [this, &first_opened, opened,
                                  token](const std::string& url) -> Result<bool, auth::IoError> {
            // The first page is left open; later pages post the token as both token and id_token,
            // so one helper serves the password and the Microsoft commands.
            if ((*opened)++ == 0) {
                first_opened.set_value(url);
                return true;
            }
            const auto query = browser::query_fields(url);
            const auto port = browser::port_of(query.at("redirect_uri"));
            // The state is copied from the request, so unlike the forged form this one is
            // accepted.
            const std::string request = browser::form_post("token=" + token + "&id_token=" + token +
                                                           "&state=" + query.at("state"));
            std::lock_guard lock(mutex_);
            threads_.emplace_back([port, request] { browser::send_raw(port, request); });
            return true;
        };
        return s;
    }

    // Joins the posting threads before the members are destroyed, so none outlives the fixture or
    // is destroyed still joinable.
    void TearDown() override {
        for (auto& t : threads_) t.join();
    }

    // The identity platform's form post: the ID token and the request's state.
    static Body id_token(const std::string& token) {
        // Example: "ms.id+tok/en=" is sent as "id_token=ms.id%2Btok%2Fen%3D" plus the request's
        // state, copied unencoded from the parsed query.
        return [token](const auto& query) {
            return "id_token=" + auth::percent_encode(token) + "&state=" + query.at("state");
        };
    }

    // Declaration order sets destruction order: host_ is destroyed last, after endpoint_ has
    // stopped and joined its server thread.
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    ExchangeEndpoint endpoint_;
    std::mutex mutex_;
    std::vector<std::string> urls_;
    std::vector<std::thread> threads_;
};

// Every failure checked here has status "400", and its message appears as both title and detail.
void expect_failure(const json& response, const std::string& code, const std::string& message) {
    EXPECT_EQ(response.at("success"), false);
    EXPECT_EQ(response.at("data"), nullptr);
    const json& error = response.at("error");
    EXPECT_EQ(error.at("code"), code);
    EXPECT_EQ(error.at("status"), "400");
    EXPECT_EQ(error.at("title"), message);
    EXPECT_EQ(error.at("detail"), message);
}

// Compares the whole response, so an extra key or a non-string token fails it.
void expect_success(const json& response, const std::string& token) {
    EXPECT_EQ(response, json::parse(R"({"success":true,"data":{"type":"vaskor","token":")" + token +
                                    R"("},"error":null})"));
}

// One exchange reply and its expected outcome: a token means success with that token; otherwise
// the code, plus the start of the detail.
struct ExchangeCase {
    std::string name;
    int status;
    std::string reply;
    std::optional<std::string> token;  // success with this token
    std::string code;                  // otherwise this failure
    std::string message_start;
};

// Names the case in test listings.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the Microsoft sign-in once for each ExchangeCase in the Replies list below.
class VkLoginExchange : public LoginCommands, public ::testing::WithParamInterface<ExchangeCase> {};

// Whatever the reply, exactly one form-encoded POST is made; its state is "{}" (encoded %7B%7D),
// not the state from the listener's form.
TEST_P(VkLoginExchange, AnswersByTheReplyOfTheExchange) {
    const ExchangeCase& c = GetParam();
    endpoint_.reply(c.status, c.reply);
    const json response = sign_in("vk_login", settings(id_token("ms.id+tok/en=")));
    ASSERT_EQ(endpoint_.bodies(),
              std::vector<std::string>{"id_token=ms.id%2Btok%2Fen%3D&state=%7B%7D"});
    EXPECT_EQ(endpoint_.content_types(),
              std::vector<std::string>{"application/x-www-form-urlencoded"});
    // On success the token is installed as the only session; on failure no session or client is
    // installed.
    if (c.token) {
        expect_success(response, *c.token);
        EXPECT_EQ(host_->sessions(), std::vector<std::string>{*c.token});
    } else {
        EXPECT_EQ(response.at("success"), false);
        EXPECT_EQ(response.at("error").at("code"), c.code);
        EXPECT_THAT(response.at("error").at("detail").get<std::string>(),
                    StartsWith(c.message_start));
        EXPECT_TRUE(host_->sessions().empty());
        EXPECT_FALSE(host_->current_client());
    }
}

// As the cases show, access_token wins over jwt, and jwt over token; an empty access_token still
// counts as present. A readable reply with no token gives "Other", while a reply the reader
// refuses, or any non-2xx status, gives "SendRequestError". The array form takes four elements,
// the second holding the jwt.
INSTANTIATE_TEST_SUITE_P(
    Replies, VkLoginExchange,
    ::testing::Values(
        ExchangeCase{"jwt_before_token", 200, R"({"jwt":"J","token":"T"})", "J", "", ""},
        ExchangeCase{"access_token_first", 200, R"({"token":"T","access_token":"A","jwt":"J"})",
                     "A", "", ""},
        ExchangeCase{"tokens_access_token", 200, R"({"tokens":{"access_token":"N"}})", "N", "", ""},
        ExchangeCase{"empty_access_token_wins", 200, R"({"access_token":"","jwt":"J"})", "", "",
                     ""},
        ExchangeCase{"extra_keys_accepted", 200, R"({"user":{"id":1},"token":"T","x":[1]})", "T",
                     "", ""},
        ExchangeCase{"array_form", 200, R"([null,"J",null,null])", "J", "", ""},
        ExchangeCase{"empty_object", 200, "{}", std::nullopt, "Other",
                     "Vaskor login did not return a token"},
        ExchangeCase{"tokens_null", 200, R"({"tokens":null})", std::nullopt, "Other",
                     "Vaskor login did not return a token"},
        ExchangeCase{"tokens_without_access_token", 200, R"({"tokens":{}})", std::nullopt,
                     "SendRequestError", "Vaskor login failed: missing field `access_token`"},
        ExchangeCase{"duplicate_key", 200, R"({"jwt":"a","jwt":"b"})", std::nullopt,
                     "SendRequestError", "Vaskor login failed: duplicate field `jwt`"},
        ExchangeCase{"wrong_type", 200, R"({"jwt":5})", std::nullopt, "SendRequestError",
                     "Vaskor login failed: invalid type"},
        ExchangeCase{"short_array", 200, R"(["A"])", std::nullopt, "SendRequestError",
                     "Vaskor login failed: invalid length 1, expected struct LoginCallbackResult "
                     "with 4 elements"},
        ExchangeCase{"not_json", 200, "<html>", std::nullopt, "SendRequestError",
                     "Vaskor login failed: "},
        ExchangeCase{
            "unauthorised", 401,
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","code":"NotAuthorized","status":"401","title":"t","detail":"d"})",
            std::nullopt, "SendRequestError", "Vaskor login failed: "},
        ExchangeCase{"server_error", 500, R"({"jwt":"J"})", std::nullopt, "SendRequestError",
                     "Vaskor login failed: "}),
    [](const auto& param_info) { return param_info.param.name; });

// A 500 fails even with a usable jwt in its body, and its detail names the status.
TEST_F(LoginCommands, AnErrorStatusNamesTheStatus) {
    endpoint_.reply(500, R"({"jwt":"J"})");
    const json response = sign_in("vk_login", settings(id_token("x")));
    EXPECT_THAT(response.at("error").at("detail").get<std::string>(), HasSubstr("500"));
}

// The 302 has an empty body; success with "after-redirect" holds only if the redirect was
// followed.
TEST_F(LoginCommands, TheExchangeFollowsARedirect) {
    endpoint_.reply(302, "", "/moved");
    expect_success(sign_in("vk_login", settings(id_token("x"))), "after-redirect");
}

// Nothing answers on port 9, so the connection fails; the detail names the full exchange URL.
TEST_F(LoginCommands, AnExchangeThatCannotConnectFails) {
    CommandSettings s = settings(id_token("x"));
    s.api_base = "http://127.0.0.1:9/v5";
    const json response = sign_in("vk_login", s);
    EXPECT_EQ(response.at("error").at("code"), "SendRequestError");
    EXPECT_THAT(response.at("error").at("detail").get<std::string>(),
                StartsWith("Vaskor login failed: http://127.0.0.1:9/v5/auth/client/callback: "));
}

// The form reached the listener without an id_token: the "finishing" progress event is still sent,
// but no exchange request follows.
TEST_F(LoginCommands, VkLoginWithoutAnIdTokenFailsAfterTheProgressEvent) {
    const json response = sign_in("vk_login", settings([](const auto& query) {
                                      return "error=access_denied&state=" + query.at("state");
                                  }));
    expect_failure(response, "NotAuthorized", "Microsoft sign-in did not return an ID token");
    ASSERT_EQ(host_->events().size(), 1u);
    EXPECT_EQ(host_->events()[0].event, "vk-login-progress");
    EXPECT_EQ(host_->events()[0].payload, "finishing");
    EXPECT_TRUE(endpoint_.bodies().empty());
}

// An empty ID token is still exchanged, giving "id_token=&state=%7B%7D".
TEST_F(LoginCommands, AnEmptyIdTokenIsSentUnchanged) {
    endpoint_.reply(200, R"({"token":"T"})");
    expect_success(sign_in("vk_login", settings(id_token(""))), "T");
    EXPECT_EQ(endpoint_.bodies(), std::vector<std::string>{"id_token=&state=%7B%7D"});
}

// The authorisation URL uses https with microsoft_host, the client id and response_mode=form_post;
// a successful sign-in emits one progress event.
TEST_F(LoginCommands, VkLoginSendsTheMicrosoftRequestAndInstallsTheClient) {
    endpoint_.reply(200, R"({"jwt":"service-token"})");
    const json response = sign_in("vk_login", settings(id_token("abc")));
    expect_success(response, "service-token");
    EXPECT_EQ(host_->sessions(), std::vector<std::string>{"service-token"});
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_THAT(urls_[0],
                StartsWith("https://127.0.0.1:9/common/oauth2/v2.0/authorize?client_id="
                           "11111111-2222-3333-4444-555555555555&response_mode=form_post"));
    EXPECT_THAT(urls_[0], HasSubstr("&nonce=1234&prompt=select_account&state="));
    ASSERT_EQ(host_->events().size(), 1u);
    EXPECT_EQ(host_->events()[0].event, "vk-login-progress");
}

// A sign-in command and the prefix its failure messages carry.
struct CommandCase {
    std::string command;
    std::string prefix;
};

// Names the case in test listings.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.command;
}

class BrowserSignInCommand : public LoginCommands,
                             public ::testing::WithParamInterface<CommandCase> {};

// Nothing is posted, so the command times out after 200ms. The stderr line begins "vk_login
// failed: " for both commands, no progress event is sent, and no client is installed.
TEST_P(BrowserSignInCommand, AnswersFailureWithCodeOther) {
    testing::CapturedOutput err(STDERR_FILENO);
    const json response = sign_in(GetParam().command, settings(nullptr, 200ms));
    const std::string written = err.finish();
    const std::string message = GetParam().prefix + "timed out waiting for the browser sign-in";
    expect_failure(response, "Other", message);
    EXPECT_THAT(written, HasSubstr("vk_login failed: " + message + "\n"));
    EXPECT_TRUE(host_->events().empty());
    EXPECT_FALSE(host_->current_client());
}

// Each BrowserSignInCommand test runs once per command, with that command's message prefix.
INSTANTIATE_TEST_SUITE_P(Commands, BrowserSignInCommand,
                         ::testing::Values(CommandCase{"vk_login", "Microsoft sign-in failed: "},
                                           CommandCase{"vk_password_login",
                                                       "Password sign-in failed: "}));

// The state may come first. The token is percent-decoded, so svc%2Btoken is installed as
// "svc+token"; the page opened is the website's /login, with a localhost redirect_uri.
TEST_F(LoginCommands, PasswordLoginInstallsTheTokenThePagePosted) {
    const json response = sign_in("vk_password_login", settings([](const auto& query) {
                                      return "state=" + query.at("state") + "&token=svc%2Btoken";
                                  }));
    expect_success(response, "svc+token");
    EXPECT_EQ(host_->sessions(), std::vector<std::string>{"svc+token"});
    ASSERT_EQ(host_->events().size(), 1u);
    EXPECT_EQ(host_->events()[0].payload, "finishing");
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_THAT(urls_[0],
                StartsWith("http://127.0.0.1:9/login?redirect_uri=http%3A%2F%2Flocalhost%3A"));
}

// Another local process's form without the request's state is refused: it
// signs no one in, and the command ends only when its wait for the browser
// does.
TEST_P(BrowserSignInCommand, AFormWithoutTheRequestsStateSignsNoOneIn) {
    // A reply is set so that any exchange would succeed; the empty bodies list proves none was
    // made.
    endpoint_.reply(200, R"({"jwt":"someone-elses-session"})");
    const json response = sign_in(
        GetParam().command,
        settings([](const auto&) { return std::string("state=forged&token=t&id_token=eyJ.f.s"); },
                 300ms));
    expect_failure(response, "Other",
                   GetParam().prefix + "timed out waiting for the browser sign-in");
    EXPECT_TRUE(host_->events().empty());
    EXPECT_TRUE(host_->sessions().empty());
    EXPECT_TRUE(endpoint_.bodies().empty());
}

// The user leaves a sign-in's browser page unfinished, abandons it in the
// window and starts another: the new one signs in, and the abandoned one
// ends at once without signing anyone in.
TEST_P(BrowserSignInCommand, ANewSignInReplacesOneWhoseBrowserWasLeftUnfinished) {
    // first_opened is awaited, so the second call starts only after the first is waiting on its
    // browser page.
    endpoint_.reply(200, R"({"jwt":"second"})");
    std::promise<std::string> first_opened;
    CommandDispatcher dispatcher(leaving_the_first(first_opened, "second"), 2);
    auto first = std::async(std::launch::async,
                            [&] { return testing::call(dispatcher, host_, GetParam().command); });
    first_opened.get_future().wait();
    const auto second = testing::call(dispatcher, host_, GetParam().command);
    ASSERT_TRUE(second.answer);
    expect_success(second.answer->value, "second");
    // Ten seconds is far below the first call's 60s wait, so being ready proves the replacement
    // ended it.
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    const auto abandoned = first.get();
    ASSERT_TRUE(abandoned.answer);
    expect_failure(abandoned.answer->value, "Other",
                   GetParam().prefix + "the sign-in was replaced by a newer sign-in");
    EXPECT_EQ(host_->sessions(), std::vector<std::string>{"second"});
}

// The user cancels a sign-in in the window while its browser page is still
// open: its wait ends at once, its port closes, so that finishing the sign-in
// in that page reaches no one and nothing is exchanged; a cancel with no
// sign-in waiting leaves the next sign-in alone.
TEST_P(BrowserSignInCommand, ACancelledSignInClosesItsPortAndSignsNoOneIn) {
    // The endpoint answers "next" for the sign-in after the cancel.
    endpoint_.reply(200, R"({"jwt":"next"})");
    std::promise<std::string> first_opened;
    CommandDispatcher dispatcher(leaving_the_first(first_opened, "next"), 2);
    auto first = std::async(std::launch::async,
                            [&] { return testing::call(dispatcher, host_, GetParam().command); });
    // The first request's query is kept so the test can later post to its port itself.
    const auto query = browser::query_fields(first_opened.get_future().get());

    // Cancel answers ok, and the waiting sign-in then ends with "the sign-in was cancelled".
    const auto cancel = testing::call(dispatcher, host_, "cancel_sign_in");
    ASSERT_TRUE(cancel.answer);
    EXPECT_TRUE(cancel.answer->ok);
    ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
    const auto cancelled = first.get();
    ASSERT_TRUE(cancelled.answer);
    expect_failure(cancelled.answer->value, "Other",
                   GetParam().prefix + "the sign-in was cancelled");
    // The browser page finishes the sign-in: the port is closed.
    EXPECT_EQ(browser::send_raw(
                  browser::port_of(query.at("redirect_uri")),
                  browser::form_post("token=late&id_token=eyJ.l.s&state=" + query.at("state"))),
              "");
    EXPECT_TRUE(endpoint_.bodies().empty());
    EXPECT_TRUE(host_->sessions().empty());
    EXPECT_TRUE(host_->events().empty());

    // A cancel with nothing waiting still answers and leaves the next sign-in to succeed.
    ASSERT_TRUE(testing::call(dispatcher, host_, "cancel_sign_in").answer);
    const auto next = testing::call(dispatcher, host_, GetParam().command);
    ASSERT_TRUE(next.answer);
    expect_success(next.answer->value, "next");
    EXPECT_EQ(host_->sessions(), std::vector<std::string>{"next"});
}

// Every secret contains "SECRET", so one substring check covers them all; the ID token shows up
// only as the boolean "received ms id token: true".
TEST_F(LoginCommands, NoTokenOrCallbackValueReachesTheConsoleOrTheLog) {
    endpoint_.reply(200, R"({"jwt":"SERVICESECRET"})");
    auth::testing::ConsoleAndLogCapture capture;
    const json ms = sign_in("vk_login", settings(id_token("IDTOKENSECRET")));
    const json pw =
        sign_in("vk_password_login", settings([](const auto& query) {
                    return "state=" + query.at("state") + "&token=PWSECRET&password=PASSSECRET";
                }));
    const std::string text = capture.finish();
    expect_success(ms, "SERVICESECRET");
    expect_success(pw, "PWSECRET");
    EXPECT_THAT(text, HasSubstr("received ms id token: true\n"));
    EXPECT_THAT(text, Not(HasSubstr("SECRET")));
}

TEST_F(LoginCommands, AReplyValueTheReaderRefusesIsNotWrittenToTheConsole) {
    // A string where a Tokens object is expected: the response detail keeps the refused value, but
    // stderr shows it masked as "***".
    endpoint_.reply(200, R"({"tokens":"REFUSED\"SECRET"})");
    testing::CapturedOutput err(STDERR_FILENO);
    const json response = sign_in("vk_login", settings(id_token("x")));
    const std::string written = err.finish();
    const std::string detail = response.at("error").at("detail").get<std::string>();
    EXPECT_THAT(detail,
                HasSubstr("invalid type: string \"REFUSED\\\"SECRET\", expected struct Tokens"));
    EXPECT_THAT(written, HasSubstr("vk_login failed: Vaskor login failed: invalid type: string "
                                   "\"***\", expected struct Tokens"));
    EXPECT_THAT(written, Not(HasSubstr("SECRET")));
}

// json_text carries the response text with its members in order; the error id is read from the
// value because the test cannot predict it.
TEST_F(LoginCommands, AFailedSignInAnswersTheResponseTextWithItsMembersInOrder) {
    CommandDispatcher dispatcher(settings([](const auto& query) {
                                     return "error=access_denied&state=" + query.at("state");
                                 }),
                                 2);
    const auto outcome = testing::call(dispatcher, host_, "vk_login");
    ASSERT_TRUE(outcome.answer && outcome.answer->ok);
    ASSERT_TRUE(outcome.answer->json_text);
    const std::string id = outcome.answer->value.at("error").at("id").get<std::string>();
    EXPECT_EQ(
        *outcome.answer->json_text,
        R"({"success":false,"data":null,"error":{"id":")" + id +
            R"(","code":"NotAuthorized","status":"400","title":"Microsoft sign-in did not )"
            R"(return an ID token","detail":"Microsoft sign-in did not return an ID token"}})");
}

// Dumps compact text with keys in the order success, data, error, and error members in the order
// id, code, status, title, detail.
TEST(LoginResponseJson, IsCompactWithTheKeysInOrder) {
    EXPECT_EQ(to_ordered_json(login_success("t")).dump(),
              R"({"success":true,"data":{"type":"vaskor","token":"t"},"error":null})");
    LoginResponse failed{false, std::nullopt,
                         cli::new_error_body(cli::ServiceErrorCode::Other, "m")};
    const std::string text = to_ordered_json(failed).dump();
    EXPECT_THAT(text, StartsWith(R"({"success":false,"data":null,"error":{"id":")"));
    EXPECT_THAT(text, HasSubstr(R"(","code":"Other","status":"400","title":"m","detail":"m"}})"));
}

// A space becomes '+', and '*', '-', '.' and '_' are kept, while '~' and reserved signs are
// encoded; a UTF-8 character is encoded one byte at a time, as in %C3%A9.
TEST(FormUrlencode, EncodesAsAnHtmlFormDoes) {
    EXPECT_EQ(form_urlencode("{}"), "%7B%7D");
    EXPECT_EQ(form_urlencode("a b+c/d=e*f-g.h_i~"), "a+b%2Bc%2Fd%3De*f-g.h_i%7E");
    EXPECT_EQ(form_urlencode("\xC3\xA9"), "%C3%A9");
}

}  // namespace
}  // namespace vaskor::commands
