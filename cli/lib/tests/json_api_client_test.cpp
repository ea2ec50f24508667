/*
 * Exercises UserClient against local HTTP servers: how the base URL is chosen and joined with a
 * path, which headers a request carries, and how call() maps a status and body to a success or to
 * one ClientError alternative whose format_client_error text is pinned exactly. decode_data and
 * kBodyLimit are checked on both sides of the limit, and shown_error_text on cuts that fall inside
 * a UTF-8 character. Handlers record what reaches the server, so tests can assert on what was sent
 * as well as on what came back. Tests that touch VK_BASE_URL or the named spdlog logger put them
 * back before ending.
 */
#include "json_api_client.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>

#include "local_http_server.hpp"
#include "raw_http_server.hpp"
#include "service_fixtures.hpp"

namespace vaskor::cli {
namespace {

using testing::LocalHttpServer;

// The "/v5" suffix makes a relative path like "x" reach handlers registered as "/v5/x" on the
// local server.
UserClient client_for(const LocalHttpServer& local, const std::string& token = "tok") {
    UserClient client(Credentials{token});
    client.set_base_url(local.origin() + "/v5");
    return client;
}

// Restores VK_BASE_URL when the test ends.
class EnvGuard {
  public:
    EnvGuard() {
        // A null from getenv leaves saved_ empty, so the destructor unsets the variable instead of
        // setting it to an empty string, which would mean a different base.
        if (const char* v = std::getenv("VK_BASE_URL")) saved_ = v;
    }
    ~EnvGuard() {
        if (saved_) {
            ::setenv("VK_BASE_URL", saved_->c_str(), 1);
        } else {
            ::unsetenv("VK_BASE_URL");
        }
    }
    // Copying is deleted so only one guard restores the variable; two copies would each restore it
    // when destroyed.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::optional<std::string> saved_;
};

// One shown_error_text case: name becomes the test name, limit is a byte count, and shown is the
// exact expected output.
struct ShownCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string shown;
};

class ShownErrorTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownErrorTextTest, LongTextsAreCutAtACharacter) {
    EXPECT_EQ(shown_error_text(GetParam().text, GetParam().limit), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownErrorTextTest,
    ::testing::Values(
        ShownCase{"within", "host not found", 14, "host not found"},
        ShownCase{"over", "Status: 500 abcdef", 11, "Status: 500\u2026 (18 bytes in all)"},
        // "\u00e9" is two bytes: a cut after its first backs up before it.
        ShownCase{"inside_a_character", "ab\u00e9cd", 3, "ab\u2026 (6 bytes in all)"},
        ShownCase{"after_a_character", "ab\u00e9cd", 4, "ab\u00e9\u2026 (6 bytes in all)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A client made while VK_BASE_URL is set uses it, and set_base_url overrides it. An empty value
// gives an empty base, so the URL is just "/a". An unset variable falls back to built_in_api_base.
// In every case base and path are joined with one slash.
TEST(UserClient, GetJoinsBaseAndPathWithOneSlash) {
    EnvGuard guard;
    ::setenv("VK_BASE_URL", "http://from-env/v9", 1);
    UserClient client(Credentials{"t"});
    EXPECT_EQ(client.get("runs/x").url(), "http://from-env/v9/runs/x");
    client.set_base_url("http://own/v5");
    EXPECT_EQ(client.get("runs/x").url(), "http://own/v5/runs/x");
    ::setenv("VK_BASE_URL", "", 1);
    EXPECT_EQ(UserClient(Credentials{"t"}).get("a").url(), "/a");
    ::unsetenv("VK_BASE_URL");
    EXPECT_EQ(UserClient(Credentials{"t"}).get("a").url(), std::string(built_in_api_base()) + "/a");
}

// The length check pins the built-in base exactly, so any change to that constant has to update
// this test.
TEST(UserClient, BuiltInBaseIsTheTlsApiHostWithV5) {
    const std::string base(built_in_api_base());
    EXPECT_TRUE(base.starts_with("https://"));
    EXPECT_TRUE(base.ends_with("/v5"));
    EXPECT_EQ(base.size(), 28u);
}

// A value that is not valid UTF-8 because of the 0xff byte is ignored rather than used, and the
// built-in base is returned.
TEST(UserClient, BaseUrlFromEnvIgnoresInvalidUnicode) {
    EnvGuard guard;
    ::setenv("VK_BASE_URL", "http://bad\xff/v5", 1);
    EXPECT_EQ(base_url_from_env(), built_in_api_base());
}

// The handler path must match the id the client puts in the URL; otherwise the server answers 404
// and has_value fails. The token is sent as "Bearer <token>".
TEST(UserClient, GetRunAsksForTheRunWithTheBearerToken) {
    LocalHttpServer local;
    std::string authorization;
    local.server.Get("/v5/runs/vkr-0123456789abcdef",
                     [&](const httplib::Request& req, httplib::Response& res) {
                         authorization = req.get_header_value("Authorization");
                         res.set_content(testing::run_document(), "application/vnd.api+json");
                     });
    auto run = client_for(local, "abc.def").get_run(*parse_run_id(testing::kRunIdText));
    // On failure the streamed text shows which ClientError came back instead of only the false
    // result.
    ASSERT_TRUE(run.has_value()) << format_client_error(run.error());
    EXPECT_EQ(format_run_id(run->run_id), testing::kRunIdText);
    EXPECT_EQ(authorization, "Bearer abc.def");
}

// A copy keeps base URL, credentials and the quiet flag, and requests built from the copy inherit
// quiet; a fresh client starts with quiet off.
TEST(UserClient, ClonesCarryBaseCredentialsAndQuiet) {
    UserClient client(Credentials{"tok"});
    client.set_base_url("http://h/v5");
    client.set_quiet(true);
    UserClient copy = client;
    EXPECT_EQ(copy.base_url(), "http://h/v5");
    EXPECT_EQ(copy.credentials().token, "tok");
    EXPECT_TRUE(copy.get("x").quiet());
    EXPECT_FALSE(UserClient(Credentials{"t"}).quiet());
}

// header returns the request so calls chain. Naming the same header twice replaces the value, so
// the server sees one Range header holding the later value.
TEST(ApiRequest, HeaderReplacesAnEarlierValueOfTheSameName) {
    LocalHttpServer local;
    std::string range;
    std::size_t range_count = 0;
    local.server.Get("/v5/h", [&](const httplib::Request& req, httplib::Response& res) {
        range = req.get_header_value("Range");
        range_count = req.get_header_value_count("Range");
        // A 204 with no body still counts as success; only the status is checked.
        res.status = 204;
    });
    auto request = client_for(local).get("h");
    request.header("Range", "bytes=1-").header("Range", "bytes=7-");
    auto answer = request.call();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status(), 204);
    EXPECT_EQ(range, "bytes=7-");
    EXPECT_EQ(range_count, 1u);
}

// One status/body pair for MapResponseTest. kind names the ClientError alternative expected, and
// Pass means call() succeeds.
struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    enum class Kind { Pass, Service, Deserialization, Other } kind;
    // The exact display text, {BODY} and {URL} standing for the body and the
    // answer's URL.
    std::string text;
};

class MapResponseTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MapResponseTest, MapsStatusAndBody) {
    const auto& c = GetParam();
    LocalHttpServer local;
    local.server.Get("/v5/x", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, "application/json");
    });
    // The origin of a LocalHttpServer is only known at run time, which is why expected texts use
    // the {URL} placeholder.
    auto answer = client_for(local).get("x").call();
    const std::string url = local.origin() + "/v5/x";
    if (c.kind == AnswerCase::Kind::Pass) {
        ASSERT_TRUE(answer.has_value()) << format_client_error(answer.error());
        EXPECT_EQ(answer->status(), c.status);
        // The body is left for the caller.
        auto body = answer->read_to_string(kBodyLimit);
        ASSERT_TRUE(body.has_value()) << body.error().text();
        EXPECT_EQ(*body, c.body);
        return;
    }
    ASSERT_FALSE(answer.has_value());
    const auto& error = answer.error();
    switch (c.kind) {
        case AnswerCase::Kind::Service:
            EXPECT_NE(error.get_if<ClientError::Service>(), nullptr);
            break;
        case AnswerCase::Kind::Deserialization:
            ASSERT_NE(error.get_if<ClientError::Deserialization>(), nullptr);
            // A Deserialization error records the full request URL, which also ends its display
            // text.
            EXPECT_EQ(error.get_if<ClientError::Deserialization>()->url, url);
            break;
        case AnswerCase::Kind::Other:
            EXPECT_NE(error.get_if<ClientError::Other>(), nullptr);
            break;
        case AnswerCase::Kind::Pass:
            break;
    }
    std::string expected = c.text;
    const std::string shown = format_client_error(error);
    // Only the first {BODY} and {URL} are replaced; 6 and 5 are the placeholder lengths.
    if (size_t at = expected.find("{BODY}"); at != std::string::npos) {
        expected.replace(at, 6, c.body);
    }
    if (size_t at = expected.find("{URL}"); at != std::string::npos) {
        expected.replace(at, 5, url);
    }
    EXPECT_EQ(shown, expected);
}

// Expected display of a service error built from error_document with code NoSuchRun. It is shared
// because a text status "404" and a numeric 404 read to the same entry.
const std::string kEntry =
    R"(JsonApiErrorSerial { errors: [JsonApiErrorObject { id: 0f8fad5b-d9cb-469f-a165-70867728950e, status: 404, code: "NoSuchRun", title: "No run", detail: "no such run" }] })";

// Statuses from 200 to 299 pass, 206 included. A 401 whose code is TokenExpired or Expired shows
// only "not logged in", and other codes append "code X". A body that is not JSON, not UTF-8 or
// larger than kBodyLimit becomes Deserialization. The message shows the limit as 10485760. An
// unknown key like "source" is dropped from the display, while a missing "detail" or a two-digit
// status fails the read.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapResponseTest,
    ::testing::Values(
        AnswerCase{"ok_204", 204, "", AnswerCase::Kind::Pass, ""},
        AnswerCase{"ok_206", 206, "part", AnswerCase::Kind::Pass, ""},
        AnswerCase{"token_expired", 401, testing::error_body("TokenExpired"),
                   AnswerCase::Kind::Other, "not logged in"},
        AnswerCase{"expired", 401, testing::error_body("Expired"), AnswerCase::Kind::Other,
                   "not logged in"},
        AnswerCase{"no_payment", 401, testing::error_body("NoPayment"), AnswerCase::Kind::Other,
                   "not logged in code NoPayment"},
        AnswerCase{
            "not_authorized_object_form", 401,
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","code":{"NotAuthorized":null},"status":"401","title":"t","detail":"d"})",
            AnswerCase::Kind::Other, "not logged in code NotAuthorized"},
        AnswerCase{"plain_401", 401, "Unauthorized", AnswerCase::Kind::Deserialization,
                   "Status: 401 Unauthorized Cloud not parse \"Unauthorized\" due to error: json: "
                   "expected value at line 1 column 1 URL: {URL}"},
        AnswerCase{"not_found_text_status", 404, testing::error_document("\"404\"", "NoSuchRun"),
                   AnswerCase::Kind::Service, kEntry},
        AnswerCase{"not_found_number_status", 404, testing::error_document("404", "NoSuchRun"),
                   AnswerCase::Kind::Service, kEntry},
        AnswerCase{"two_digit_status", 404, testing::error_document("\"40\"", "NoSuchRun"),
                   AnswerCase::Kind::Deserialization,
                   "Status: 404 Not Found Cloud not parse \"{BODY}\" due to error: json: "
                   "invalid value: string \"40\", expected a http status code at line 1 column 69 "
                   "URL: {URL}"},
        AnswerCase{
            "missing_detail", 500,
            R"({"errors":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":500,"code":"Other","title":"t"}]})",
            AnswerCase::Kind::Deserialization,
            "Status: 500 Internal Server Error Cloud not parse \"{BODY}\" due to error: json: "
            "missing field `detail` at line 1 column 96 URL: {URL}"},
        AnswerCase{
            "extra_key", 400,
            R"({"errors":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":400,"code":"X","title":"t","detail":"d","source":{}}]})",
            AnswerCase::Kind::Service,
            R"(JsonApiErrorSerial { errors: [JsonApiErrorObject { id: 0f8fad5b-d9cb-469f-a165-70867728950e, status: 400, code: "X", title: "t", detail: "d" }] })"},
        AnswerCase{"unknown_status_code", 599, "{}", AnswerCase::Kind::Deserialization,
                   "Status: 599 <unknown status code> Cloud not parse \"{}\" due to error: json: "
                   "missing field `errors` at line 1 column 2 URL: {URL}"},
        AnswerCase{"not_utf8", 500, "\xff\xfe", AnswerCase::Kind::Deserialization,
                   "Status: 500 Internal Server Error Error: io: stream did not contain valid "
                   "UTF-8 URL: {URL}"},
        AnswerCase{"unauthorized_not_utf8", 401, "Unauthorized\xff",
                   AnswerCase::Kind::Deserialization,
                   "Status: 401 Unauthorized Error: io: stream did not contain valid UTF-8 URL: "
                   "{URL}"},
        AnswerCase{"error_body_over_limit", 500, std::string(kBodyLimit + 1, 'x'),
                   AnswerCase::Kind::Deserialization,
                   "Status: 500 Internal Server Error Error: the response body is larger than "
                   "request limit: 10485760 URL: {URL}"},
        AnswerCase{"unauthorized_body_over_limit", 401, std::string(kBodyLimit + 1, 'x'),
                   AnswerCase::Kind::Deserialization,
                   "Status: 401 Unauthorized Error: the response body is larger than request "
                   "limit: 10485760 URL: {URL}"},
        AnswerCase{
            "error_body_at_limit", 502,
            testing::error_document("502", "Other") +
                std::string(kBodyLimit - testing::error_document("502", "Other").size(), ' '),
            AnswerCase::Kind::Service,
            R"(JsonApiErrorSerial { errors: [JsonApiErrorObject { id: 0f8fad5b-d9cb-469f-a165-70867728950e, status: 502, code: "Other", title: "No run", detail: "no such run" }] })"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Checks the URL suffix and that the JSON reader's line and column appear for a plain-text 401
// body, whatever the origin's port.
TEST(MapResponse, DeserializationTextEndsWithTheUrl) {
    LocalHttpServer local;
    local.server.Get("/v5/x", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_content("Unauthorized", "text/plain");
    });
    auto answer = client_for(local).get("x").call();
    ASSERT_FALSE(answer.has_value());
    const std::string shown = format_client_error(answer.error());
    EXPECT_TRUE(shown.ends_with(" URL: " + local.origin() + "/v5/x")) << shown;
    EXPECT_NE(shown.find("line 1 column"), std::string::npos) << shown;
}

// Covers the 401 path and another error status, since both read the error body before mapping it.
TEST(MapResponse, ErrorBodyCutShortIsDeserializationWithTheReadFailure) {
    struct Case {
        const char* status_line;
        const char* shown_status;
    };
    for (const Case& c :
         {Case{"401 Unauthorized", "401 Unauthorized"}, Case{"404 Not Found", "404 Not Found"}}) {
        const std::string body = testing::error_document("404", "NoSuchRun");
        // The answer announces its whole length but the connection ends after
        // the head and a few bytes of the body.
        testing::RawHttpServer cut([&](const testing::RawRequest&) {
            std::string bytes = testing::http_answer(
                c.status_line, {{"Content-Length", std::to_string(body.size())}}, body);
            // The second field is how many bytes to send: the head plus the first 10 body bytes.
            // For example, a 100-byte body in a 180-byte answer sends 90 bytes, leaving the client
            // short of Content-Length.
            return testing::RawReply{bytes, bytes.size() - body.size() + 10};
        });
        UserClient client(Credentials{"tok"});
        client.set_base_url(cut.base() + "/v5");
        auto answer = client.get("x").call();
        ASSERT_FALSE(answer.has_value());
        const auto* failure = answer.error().get_if<ClientError::Deserialization>();
        ASSERT_NE(failure, nullptr) << format_client_error(answer.error());
        // A body read that fails partway keeps no body at all, not the bytes that arrived.
        EXPECT_EQ(failure->body, std::nullopt);
        const std::string shown = format_client_error(answer.error());
        EXPECT_TRUE(shown.starts_with(
            std::string("Status: ") + c.shown_status +
            " Error: the connection to Vaskor was cut before the transfer was complete (io: "))
            << shown;
        EXPECT_TRUE(shown.ends_with(" URL: " + cut.base() + "/v5/x")) << shown;
    }
}

TEST(MapResponse, TransportErrorIsLoggedOnceAtWarn) {
    // The server goes out of scope before any request, so connecting to its port fails.
    int closed_port = 0;
    {
        LocalHttpServer closed_soon;
        closed_port = closed_soon.port();
    }
    LocalHttpServer live;
    // Atomic because handlers run on the server's threads while the test thread reads the count.
    std::atomic<int> requests = 0;
    live.server.Get("/v5/runs", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = 204;
    });
    struct Case {
        std::string base;
        std::string token;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(closed_port) + "/v5", "secret-token",
         "connection failed"},
        // A token that would end the header line and add one of its own.
        {live.origin() + "/v5", "secret-token\r\nX-Injected: 1",
         "http: failed to parse header value"},
    };
    for (const auto& c : cases) {
        // A fresh 16-entry ring buffer for each case, so last_formatted holds only this call's
        // lines. With the "%l %n %v" pattern a warning reads "warning <logger name> <text>".
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
        // The client logs through this name, so any logger already registered under it is dropped
        // before this one is registered.
        spdlog::drop("vaskor_cli::json_api_client");
        auto logger = std::make_shared<spdlog::logger>("vaskor_cli::json_api_client", sink);
        logger->set_level(spdlog::level::trace);
        logger->set_pattern("%l %n %v");
        spdlog::register_logger(logger);
        UserClient client(Credentials{c.token});
        client.set_base_url(c.base);
        auto answer = client.get("runs").call();
        // Dropped right after the call so the test logger does not stay registered past this case.
        spdlog::drop("vaskor_cli::json_api_client");
        ASSERT_FALSE(answer.has_value()) << c.text;
        ASSERT_NE(answer.error().get_if<ClientError::Transport>(), nullptr) << c.text;
        EXPECT_EQ(format_client_error(answer.error()), c.text);
        // Exactly one line is expected, and it is the error text alone, the same text
        // format_client_error returns.
        EXPECT_EQ(sink->last_formatted(),
                  std::vector<std::string>{"warning vaskor_cli::json_api_client " + c.text + "\n"});
    }
    // Neither case reaches a handler: the first never connects, and the second header value is
    // rejected before the request is sent.
    EXPECT_EQ(requests.load(), 0);
}

// A null data or a missing data key both read as an empty optional. A lower-case snapshot id
// formats back to the same text as the default document's id.
TEST(DecodeData, SnapshotDocuments) {
    struct Case {
        std::string body;
        std::optional<std::string> snapshot;
    };
    const std::vector<Case> cases = {
        {R"({"data":null})", std::nullopt},
        {R"({"links":{}})", std::nullopt},
        {testing::snapshot_document(), std::string(testing::kSnapshotText)},
        {testing::snapshot_document("snap_01hzx3k4m5n6p7q8r9s0t1v2w3"),
         std::string(testing::kSnapshotText)},
    };
    for (const auto& c : cases) {
        LocalHttpServer local;
        local.server.Get("/v5/s", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.body, "application/json");
        });
        auto answer = client_for(local).get("s").call();
        ASSERT_TRUE(answer.has_value());
        auto data = decode_data<std::optional<SnapshotId>>(*answer);
        ASSERT_TRUE(data.has_value()) << c.body << ": " << format_client_error(data.error());
        std::optional<std::string> text;
        if (*data) text = format_snapshot_id(**data);
        EXPECT_EQ(text, c.snapshot) << c.body;
    }
}

TEST(DecodeData, BodyOverTheLimitFailsWithoutTheBody) {
    LocalHttpServer local;
    // The body is kBodyLimit plus the head and two closing characters, so it is over the limit.
    // call() still succeeds because only decode_data reads the body.
    const std::string huge = R"({"data":null,"pad":")" + std::string(kBodyLimit, 'p') + "\"}";
    local.server.Get("/v5/s", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(huge, "application/json");
    });
    auto answer = client_for(local).get("s").call();
    ASSERT_TRUE(answer.has_value());
    auto data = decode_data<std::optional<SnapshotId>>(*answer);
    ASSERT_FALSE(data.has_value());
    const auto* failure = data.error().get_if<ClientError::Deserialization>();
    ASSERT_NE(failure, nullptr);
    // When the limit is exceeded no part of the body is kept for the error.
    EXPECT_EQ(failure->body, std::nullopt);
    EXPECT_EQ(
        format_client_error(data.error()),
        "Status: 200 OK Error: the response body is larger than request limit: 10485760 URL: " +
            local.origin() + "/v5/s");
}

TEST(DecodeData, BodyOfExactlyTheLimitIsRead) {
    LocalHttpServer local;
    const std::string head = R"({"data":null,"pad":")";
    // head + (kBodyLimit - head - 2) + 2 closing characters adds up to exactly kBodyLimit, which
    // the ASSERT confirms before the request.
    const std::string full = head + std::string(kBodyLimit - head.size() - 2, 'p') + "\"}";
    ASSERT_EQ(full.size(), kBodyLimit);
    local.server.Get("/v5/s", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(full, "application/json");
    });
    auto answer = client_for(local).get("s").call();
    ASSERT_TRUE(answer.has_value());
    auto data = decode_data<std::optional<SnapshotId>>(*answer);
    ASSERT_TRUE(data.has_value()) << format_client_error(data.error());
    // The "pad" key is ignored, so a null data reads as an empty optional.
    EXPECT_EQ(*data, std::nullopt);
}

// The record has run_id but no sim_id, so the reader's message starts with the missing field and
// is prefixed with "Status: 200 OK Error: ".
TEST(DecodeData, BadRecordFailsWithTheReaderMessage) {
    LocalHttpServer local;
    local.server.Get(
        "/v5/runs/vkr-0123456789abcdef", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":{"run_id":"vkr-0123456789abcdef"}})", "application/json");
        });
    auto run = client_for(local).get_run(*parse_run_id(testing::kRunIdText));
    ASSERT_FALSE(run.has_value());
    const std::string shown = format_client_error(run.error());
    EXPECT_TRUE(shown.starts_with("Status: 200 OK Error: json: missing field `sim_id`")) << shown;
}

struct PhraseCase {
    int status;
    const char* shown;
};

class StatusTextTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(StatusTextTest, ShowsTheNumberAndTheRegisteredPhrase) {
    const auto& c = GetParam();
    // The Deserialization fields are URL, status, body and error text. They are built directly
    // here, so phrase lookup is tested without a server.
    EXPECT_EQ(format_client_error(
                  ClientError(ClientError::Deserialization{"u", c.status, std::nullopt, "e"})),
              std::string("Status: ") + c.shown + " Error: e URL: u");
}

// Statuses with a registered reason phrase show it after the number, and 418, 306, 299 and 999
// show "<unknown status code>". Test names are the status numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTextTest,
    ::testing::Values(
        PhraseCase{401, "401 Unauthorized"}, PhraseCase{404, "404 Not Found"},
        PhraseCase{500, "500 Internal Server Error"},
        PhraseCase{203, "203 Non-Authoritative Information"},
        PhraseCase{413, "413 Content Too Large"}, PhraseCase{422, "422 Unprocessable Content"},
        PhraseCase{425, "425 Too Early"}, PhraseCase{429, "429 Too Many Requests"},
        PhraseCase{418, "418 <unknown status code>"}, PhraseCase{306, "306 <unknown status code>"},
        PhraseCase{299, "299 <unknown status code>"}, PhraseCase{999, "999 <unknown status code>"}),
    [](const auto& param_info) { return std::to_string(param_info.param.status); });

}  // namespace
}  // namespace vaskor::cli
