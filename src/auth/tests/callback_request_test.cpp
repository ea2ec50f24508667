/*
 * Tests the callback logic that needs no socket: parsing a form body into fields, the display form
 * of a method, the redaction of targets, and the status, content type, body and fields answered
 * for a request. They also cover the two pages and what reaches the console. Each parameterized
 * case is a struct whose name becomes the test name, through PrintTo and the suite's name
 * generator.
 */
#include "auth/callback_request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "auth/sign_in_page.hpp"
#include "log_capture.hpp"

namespace vaskor::auth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One form body and the exact fields it must parse to.
struct FormCase {
    std::string name;
    std::string body;
    CallbackFields expected;
};

// Names the case in test listings.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCallbackForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ParseCallbackForm, SplitsAndDecodesFields) {
    EXPECT_EQ(parse_callback_form(GetParam().body), GetParam().expected);
}

// Pieces split on '&', and each is split at its first '='. A piece without '=', or an empty one,
// is skipped, and a repeated key keeps its last value. "+" and escapes are decoded in keys and in
// values, so "to%2Bken=a+b%2Bc" gives the key "to+ken" and the value "a b+c".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCallbackForm,
    ::testing::Values(
        FormCase{"two_fields", "state=abc&token=t1", {{"state", "abc"}, {"token", "t1"}}},
        FormCase{"later_field_wins", "token=first&token=second", {{"token", "second"}}},
        FormCase{"piece_without_equals_skipped", "flag&token=t", {{"token", "t"}}},
        FormCase{"further_equals_kept_in_value", "id_token=a.b=c==", {{"id_token", "a.b=c=="}}},
        FormCase{"leading_equals_gives_empty_key", "=v", {{"", "v"}}},
        FormCase{"empty_pieces_and_trailing_amp_add_nothing", "&&a=1&", {{"a", "1"}}},
        FormCase{"escapes_and_plus", "to%2Bken=a+b%2Bc", {{"to+ken", "a b+c"}}},
        FormCase{"escape_not_utf8_left_undecoded", "v=%E9+x", {{"v", "%E9 x"}}},
        FormCase{"empty_value", "id_token=", {{"id_token", ""}}}, FormCase{"empty_body", "", {}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(MethodDisplayName, OnlyTheFirstLetterIsUpperCase) {
    EXPECT_EQ(method_display_name("GET"), "Get");
    EXPECT_EQ(method_display_name("POST"), "Post");
    EXPECT_EQ(method_display_name("OPTIONS"), "Options");
}

// Every value becomes "***", including that of a key without "=", while the path and the key names
// stay; a target with no query is unchanged.
TEST(RedactTarget, KeepsPathAndKeysButNoValues) {
    EXPECT_EQ(redact_target("/"), "/");
    EXPECT_EQ(redact_target("/favicon.ico"), "/favicon.ico");
    EXPECT_EQ(redact_target("/?id_token=abc.def&state=xyz"), "/?id_token=***&state=***");
    EXPECT_EQ(redact_target("/cb?secret&x="), "/cb?***&x=***");
}

// fields is nullopt where the reply must hand no fields to the waiting sign-in.
struct RequestCase {
    std::string name;
    CallbackRequest request;
    int status;
    std::string body;
    std::optional<CallbackFields> fields;
};

// Names the case in test listings.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class HandleCallbackRequest : public ::testing::TestWithParam<RequestCase> {};

// Built of unreserved characters only, so it passes percent encoding unchanged and the form bodies
// can carry it literally.
const std::string kState = "st8-~._A";

TEST_P(HandleCallbackRequest, AnswersByTheListenerRules) {
    const RequestCase& c = GetParam();
    const CallbackReply reply = handle_callback_request(c.request, kState);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.fields, c.fields);
    // Pages are told apart from plain replies by their doctype prefix; only pages are answered as
    // text/html.
    const bool page = c.body.rfind("<!doctype", 0) == 0;
    EXPECT_EQ(reply.content_type, page ? "text/html" : "text/plain; charset=UTF-8");
    EXPECT_EQ(reply.body, c.body);
}

// The target is always "/". length and encoding are the raw header values and are absent when
// nullopt; read_error is the failure text of reading the body.
CallbackRequest request(std::string method, std::optional<std::string> length,
                        std::optional<std::string> encoding, std::string body,
                        std::optional<std::string> read_error = std::nullopt) {
    return {std::move(method),    "/", std::move(length), std::move(encoding), std::move(body),
            std::move(read_error)};
}

// Copies of the pages, compared by value in the cases below.
const std::string kReceived(sign_in_received_page());
const std::string kRefused(sign_in_refused_page());

// Any method with a numeric Content-Length and the right state is taken with 200. A wrong, missing
// or case-differing state gets the refused page with 400. No length, a non-numeric length, or any
// chunked encoding gives 404. A body that is not UTF-8, or a read error, gives 400 "Bad Request",
// even where the body is chunked. The lengths match the bodies; for example,
// "token=abc&state=st8-~._A" is 9 + 1 + 14 = 24 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandleCallbackRequest,
    ::testing::Values(
        RequestCase{"form_post", request("POST", "24", {}, "token=abc&state=st8-~._A"), 200,
                    kReceived, CallbackFields{{"token", "abc"}, {"state", kState}}},
        RequestCase{"put_is_taken_too", request("PUT", "18", {}, "a=b&state=st8-~._A"), 200,
                    kReceived, CallbackFields{{"a", "b"}, {"state", kState}}},
        // A form of another sign-in, or of no sign-in at all, is refused
        // with a page that says so, and the wait goes on.
        RequestCase{"zero_length_post", request("POST", "0", {}, ""), 400, kRefused, std::nullopt},
        RequestCase{"state_missing", request("POST", "9", {}, "token=abc"), 400, kRefused,
                    std::nullopt},
        RequestCase{"state_of_another_sign_in", request("POST", "17", {}, "token=a&state=st8"), 400,
                    kRefused, std::nullopt},
        RequestCase{"state_differs_in_case_only", request("POST", "16", {}, "state=ST8-~._a&a"),
                    400, kRefused, std::nullopt},
        RequestCase{"get_without_length", request("GET", {}, {}, ""), 404, "Not Found",
                    std::nullopt},
        RequestCase{"length_not_a_number", request("POST", "12a", {}, ""), 404, "Not Found",
                    std::nullopt},
        RequestCase{"chunked", request("POST", {}, "chunked", "token=abc"), 404, "Not Found",
                    std::nullopt},
        RequestCase{"chunked_with_length", request("POST", "9", "chunked", "token=abc"), 404,
                    "Not Found", std::nullopt},
        RequestCase{"not_utf8", request("POST", "7", {}, "token=\xFF"), 400, "Bad Request",
                    std::nullopt},
        RequestCase{"not_utf8_without_length", request("POST", {}, "chunked", "\xC3"), 400,
                    "Bad Request", std::nullopt},
        RequestCase{"unreadable", request("GET", "5", {}, "", "cut short"), 400, "Bad Request",
                    std::nullopt}),
    [](const auto& param_info) { return param_info.param.name; });

// The refused page shares the received page's styling and logo but none of its text.
TEST(SignInRefusedPage, SaysTheAnswerWasNotTakenInTheReceivedPagesLook) {
    const std::string page(sign_in_refused_page());
    EXPECT_THAT(page, HasSubstr("<title>Vaskor \xE2\x80\x93 Sign-in not accepted</title>"));
    EXPECT_THAT(page, HasSubstr("<h1>Sign-in not accepted</h1>"));
    EXPECT_THAT(page, HasSubstr("prefers-color-scheme: dark"));
    EXPECT_THAT(page, HasSubstr("aria-label=\"Vaskor\""));
    EXPECT_THAT(page, Not(HasSubstr("Sign-in received")));
}

TEST(SignInReceivedPage, IsTheDescribedDocument) {
    const std::string_view page = sign_in_received_page();
    // Pins the exact size, so any edit to the page's pieces must update this number.
    EXPECT_EQ(page.size(), 3660u);
    EXPECT_THAT(std::string(page),
                HasSubstr("<title>Vaskor \xE2\x80\x93 Sign-in received</title>"));
    EXPECT_THAT(std::string(page), HasSubstr("&#10003;</span> Sign-in received</h1>"));
    EXPECT_THAT(std::string(page),
                HasSubstr("You can close this tab and return to the Vaskor client."));
    EXPECT_THAT(std::string(page), HasSubstr("prefers-color-scheme: dark"));
    EXPECT_THAT(std::string(page), HasSubstr("aria-label=\"Vaskor\""));
}

// Three requests are sent: one taken, one unreadable because its bytes are not UTF-8, and one
// refused for a state mismatch. Together they must log the method, the redacted target and the
// field keys, while no value, body or expected state reaches the console or the log.
TEST(HandleCallbackRequestConsole, WritesMethodAndKeysButNeverValues) {
    testing::ConsoleAndLogCapture capture;
    CallbackRequest callback = request("POST", "40", {}, "id_token=SECRET1&state=SECRET2");
    callback.target = "/cb?code=SECRET3";
    handle_callback_request(callback, "SECRET5");
    handle_callback_request(request("POST", "9", {},
                                    "token=\xFF"
                                    "SECRET4"),
                            "SECRET5");
    // A well-formed body whose state differs from the expected one, which yields the refusal
    // message.
    handle_callback_request(request("POST", "21", {}, "token=SECRET6&state=x"), "SECRET5");
    const std::string text = capture.finish();
    EXPECT_THAT(text, HasSubstr("received request! method: Post, url: /cb?code=***\n"));
    EXPECT_THAT(text, HasSubstr("auth callback field: id_token"));
    EXPECT_THAT(text, HasSubstr("auth callback field: state"));
    EXPECT_THAT(text, HasSubstr("could not read sign-in callback: "));
    EXPECT_THAT(text, HasSubstr("sign-in callback refused: "
                                "the sign-in response didn't match this sign-in request\n"));
    EXPECT_THAT(text, Not(HasSubstr("SECRET")));
}

}  // namespace
}  // namespace vaskor::auth
