/*
 * Exercises HttpAgent::get against two servers. A local httplib server covers well-formed answers,
 * and a RawHttpServer that writes the given bytes covers broken ones. The tests pin which outcomes
 * are answers and which are HttpError kinds with exact texts. Any status counts as an answer,
 * including error statuses and kept or unfollowable redirects. The errors cover redirect limits,
 * header checks before sending, TLS, refused connections, protocol errors, oversized heads, cut
 * connections and stalls. A body is read either in pieces with body().read until it returns 0, or
 * at once with read_to_string under a size cap. The last tests check the idle-connection pool that
 * copies of one agent share, and use of those copies from several threads.
 */
#include "http_agent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "local_http_server.hpp"
#include "raw_http_server.hpp"

namespace vaskor::cli {
namespace {

using testing::http_answer;
using testing::LocalHttpServer;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;

// Reads the whole body under a 1 GiB cap. A failed read is recorded as a test failure without
// aborting the test, and an empty string is returned.
std::string read_all(HttpResponse& response) {
    auto text = response.read_to_string(1 << 30);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().text());
    return text ? *text : std::string();
}

// A 404 is still an answer. Header lookup ignores case and trims spaces and tabs around the value,
// and Content-Length matches the four-byte body.
TEST(HttpAgent, ErrorStatusesAreAnswersWithTheirHeadersAndBody) {
    LocalHttpServer local;
    local.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_header("X-Check", "  padded\t");
        res.set_content("gone", "text/plain");
    });
    auto answer = HttpAgent().get(local.origin() + "/missing", {});
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(answer->status(), 404);
    EXPECT_EQ(answer->header("x-check"), "padded");
    EXPECT_EQ(answer->header("Content-Length"), "4");
    EXPECT_EQ(read_all(*answer), "gone");
}

TEST(HttpAgent, BodyOfManyPiecesArrivesWholeThroughASmallBuffer) {
    // 3 MiB plus 17 bytes filled with i*7 mod 251, so a lost, repeated or misplaced chunk changes
    // the content. For example, byte 40 is 280 mod 251 = 29.
    std::string body(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
    LocalHttpServer local;
    local.server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    auto answer = HttpAgent().get(local.origin() + "/big", {});
    ASSERT_TRUE(answer.has_value());
    std::string received;
    char small[1000];
    // Reads through a 1000-byte buffer until 0 marks the end. A further read after the end must
    // return 0 again rather than an error.
    for (;;) {
        auto got = answer->body().read(small);
        ASSERT_TRUE(got.has_value()) << got.error().text();
        if (*got == 0) break;
        received.append(small, *got);
    }
    EXPECT_EQ(received, body);
    auto after_end = answer->body().read(small);
    ASSERT_TRUE(after_end.has_value());
    EXPECT_EQ(*after_end, 0u);
}

// hops is how many redirects come before /hop/0. other_host makes odd-numbered hops switch host
// name. expect_authorization tells whether the final request should still carry the header.
struct RedirectCase {
    const char* name;
    int hops;
    bool other_host;
    bool expect_authorization;
};

class RedirectTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTest, FollowsAndKeepsAuthorizationOnlyOnTheSameHost) {
    const auto& c = GetParam();
    LocalHttpServer local;
    std::string seen_authorization = "<none>";
    local.server.Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        int left = std::stoi(req.matches[1]);
        if (left > 0) {
            // Alternate host names so that every hop of the other-host case
            // changes host.
            std::string host = c.other_host && left % 2 == 1 ? "localhost" : "127.0.0.1";
            res.set_redirect(local.origin(host) + "/hop/" + std::to_string(left - 1), 302);
            return;
        }
        seen_authorization =
            req.has_header("Authorization") ? req.get_header_value("Authorization") : "<none>";
        res.set_content("arrived", "text/plain");
    });
    auto answer = HttpAgent().get(local.origin() + "/hop/" + std::to_string(c.hops),
                                  {{"Authorization", "Bearer secret"}});
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(answer->status(), 200);
    EXPECT_EQ(read_all(*answer), "arrived");
    EXPECT_EQ(seen_authorization, c.expect_authorization ? "Bearer secret" : "<none>");
    EXPECT_TRUE(answer->url().ends_with("/hop/0")) << answer->url();
}

INSTANTIATE_TEST_SUITE_P(Cases, RedirectTest,
                         ::testing::Values(RedirectCase{"same_host", 3, false, true},
                                           RedirectCase{"ten_same_host", 10, false, true},
                                           RedirectCase{"other_host", 1, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// /loop redirects to itself without end. The agent sends the first request plus ten followed
// redirects, 11 requests in all, and fails on the eleventh redirect with TooManyRedirects.
TEST(HttpAgent, EleventhRedirectIsTooManyRedirects) {
    LocalHttpServer local;
    std::atomic<int> requests = 0;
    local.server.Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_redirect("/loop", 301);
    });
    auto answer = HttpAgent().get(local.origin() + "/loop", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind(), HttpError::Kind::TooManyRedirects);
    EXPECT_EQ(answer.error().text(), "too many redirects");
    EXPECT_EQ(requests.load(), 11);
}

// With Redirects::Keep the 302 itself is returned. Its url is the one asked for, and the target is
// never requested.
TEST(HttpAgent, KeptRedirectIsTheAnswerWithItsLocationUnvisited) {
    LocalHttpServer local;
    std::atomic<int> visited = 0;
    local.server.Get("/link", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/target", 302);
    });
    local.server.Get("/target", [&](const httplib::Request&, httplib::Response& res) {
        ++visited;
        res.set_content("target", "text/plain");
    });
    auto answer = HttpAgent().get(local.origin() + "/link", {}, HttpAgent::Redirects::Keep);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status(), 302);
    EXPECT_EQ(answer->header("Location"), "/target");
    EXPECT_EQ(answer->url(), local.origin() + "/link");
    EXPECT_EQ(visited.load(), 0);
}

// A 302 without a Location header cannot be followed, so it comes back as the answer instead of an
// error.
TEST(HttpAgent, RedirectWithoutUsableLocationIsTheAnswer) {
    LocalHttpServer local;
    local.server.Get("/nowhere", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_content("no location", "text/plain");
    });
    auto answer = HttpAgent().get(local.origin() + "/nowhere", {});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status(), 302);
}

// A Location with an unsupported scheme, or one that cannot be parsed, fails as RedirectFailed.
// Each location gets a fresh server.
TEST(HttpAgent, RedirectToAnUnusableAddressIsRedirectFailed) {
    for (const char* location : {"ftp://127.0.0.1/file", "http://[::1/broken"}) {
        LocalHttpServer local;
        local.server.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(location, 302);
        });
        auto answer = HttpAgent().get(local.origin() + "/away", {});
        ASSERT_FALSE(answer.has_value()) << location;
        EXPECT_EQ(answer.error().kind(), HttpError::Kind::RedirectFailed) << location;
        EXPECT_EQ(answer.error().text(), "redirect failed") << location;
    }
}

// Values holding CR, LF, NUL or DEL fail as Http errors with these texts. So do names that contain
// a space, a colon or control bytes, and an empty name. The server's counter shows that none of
// these requests was sent. The Range value is built with length 9 so that its trailing NUL is
// kept.
TEST(HttpAgent, HeaderThatWouldBreakTheRequestIsRefusedBeforeSending) {
    struct Case {
        std::string name;
        std::string value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"Authorization", "Bearer a\r\nX-Injected: 1", "http: failed to parse header value"},
        {"Authorization", "Bearer a\nX-Injected: 1", "http: failed to parse header value"},
        {"Range", std::string("bytes=1-\0", 9), "http: failed to parse header value"},
        {"Range", "bytes=1-\x7f", "http: failed to parse header value"},
        {"Bad Name", "v", "http: invalid HTTP header name"},
        {"X-Evil:\r\nY", "v", "http: invalid HTTP header name"},
        {"", "v", "http: invalid HTTP header name"},
    };
    LocalHttpServer local;
    std::atomic<int> requests = 0;
    local.server.Get("/h", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = 204;
    });
    for (const auto& c : cases) {
        auto answer = HttpAgent().get(local.origin() + "/h", {{c.name, c.value}});
        ASSERT_FALSE(answer.has_value()) << c.name;
        EXPECT_EQ(answer.error().kind(), HttpError::Kind::Http) << c.name;
        EXPECT_EQ(answer.error().text(), c.text) << c.name;
    }
    EXPECT_EQ(requests.load(), 0);
    // Tabs, spaces and bytes above ASCII are values like any other.
    auto answer = HttpAgent().get(local.origin() + "/h", {{"X-Fine", "a\tb c\xc3\xa9"}});
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(answer->status(), 204);
}

// A plain HTTP server contacted over https fails the handshake. The error is Tls and keeps the TLS
// layer's own text, which contains SSL, rather than a generic "other: " text.
TEST(HttpAgent, TlsFailureShowsTheTlsLayersOwnMessage) {
    LocalHttpServer plain;
    auto answer = HttpAgent().get("https://127.0.0.1:" + std::to_string(plain.port()) + "/", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind(), HttpError::Kind::Tls);
    EXPECT_NE(answer.error().text().find("SSL"), std::string::npos) << answer.error().text();
    EXPECT_FALSE(answer.error().text().starts_with("other: ")) << answer.error().text();
}

// The server is destroyed before the request, so nothing listens on its port and the connection is
// refused.
TEST(HttpAgent, RefusedConnectionIsConnectionFailed) {
    int port = 0;
    {
        LocalHttpServer closed_soon;
        port = closed_soon.port();
    }
    auto answer = HttpAgent().get("http://127.0.0.1:" + std::to_string(port) + "/", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(), "connection failed");
}

// An ftp URL is refused as BadUri, with a text starting "bad uri: ".
TEST(HttpAgent, MalformedUrlIsBadUri) {
    auto answer = HttpAgent().get("ftp://127.0.0.1/x", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind(), HttpError::Kind::BadUri);
    EXPECT_TRUE(answer.error().text().starts_with("bad uri: ")) << answer.error().text();
}

// A reply with no status line and one with a non-numeric status both fail as Protocol.
TEST(HttpAgent, AnswerThatIsNotHttpIsAProtocolError) {
    // The text after "protocol: " is libcurl's own.
    for (const char* reply : {"hello there\r\n\r\n", "HTTP/1.1 abc\r\n\r\n"}) {
        RawHttpServer raw([&](const RawRequest&) { return RawReply{reply, std::nullopt}; });
        auto answer = HttpAgent().get(raw.base() + "/", {});
        ASSERT_FALSE(answer.has_value()) << reply;
        EXPECT_EQ(answer.error().kind(), HttpError::Kind::Protocol) << reply;
        EXPECT_TRUE(answer.error().text().starts_with("protocol: ")) << answer.error().text();
    }
}

// 80 headers of about 1013 bytes each make a head of about 81,000 bytes, past 65536. The request
// fails as HeaderTooBig, and the text ends with the limit.
TEST(HttpAgent, HeaderBlockOverTheLimitFails) {
    RawHttpServer raw([](const RawRequest&) {
        std::vector<std::pair<std::string, std::string>> headers;
        for (int i = 0; i < 80; ++i)
            headers.emplace_back("X-Fill-" + std::to_string(i), std::string(1000, 'a'));
        return RawReply{http_answer("200 OK", headers, ""), std::nullopt};
    });
    auto answer = HttpAgent().get(raw.base() + "/", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind(), HttpError::Kind::HeaderTooBig);
    EXPECT_TRUE(answer.error().text().starts_with("response header is too big: "));
    EXPECT_TRUE(answer.error().text().ends_with(" > 65536")) << answer.error().text();
}

// 60 such headers make about 60,800 bytes of head, which is under 65536 and still accepted.
TEST(HttpAgent, HeaderBlockJustUnderTheLimitPasses) {
    RawHttpServer raw([](const RawRequest&) {
        std::vector<std::pair<std::string, std::string>> headers;
        for (int i = 0; i < 60; ++i)
            headers.emplace_back("X-Fill-" + std::to_string(i), std::string(1000, 'a'));
        return RawReply{http_answer("200 OK", headers, ""), std::nullopt};
    });
    auto answer = HttpAgent().get(raw.base() + "/", {});
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(answer->status(), 200);
}

// With no Content-Length, no chunking and Connection: close, the body is everything sent until the
// server closes.
TEST(HttpAgent, BodyWithoutLengthRunsToTheEndOfTheConnection) {
    RawHttpServer raw([](const RawRequest&) {
        return RawReply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length here", std::nullopt};
    });
    auto answer = HttpAgent().get(raw.base() + "/", {});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->header("content-length"), std::nullopt);
    EXPECT_EQ(read_all(*answer), "no length here");
}

// A connection that ends early is told as what happened, libcurl's text kept
// in parentheses; the bytes that arrived before a cut in the body are read.
struct CutCase {
    const char* name;
    RawReply reply;
    // Whether get itself succeeds; if true, the failure must come from reading the body instead.
    bool head_arrives;
    std::string told;    // the text's start
    std::string detail;  // its end
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

// The failure may come from get or from a later body read. Either way it must be an Io error whose
// text starts with told and ends with detail. When the head arrived, some body bytes must have
// been read before the failure.
TEST_P(CutTest, EarlyEndIsToldAsWhatHappened) {
    const auto& c = GetParam();
    RawHttpServer raw([&](const RawRequest&) { return c.reply; });
    auto answer = HttpAgent().get(raw.base() + "/", {});
    ASSERT_EQ(answer.has_value(), c.head_arrives);
    std::size_t received = 0;
    std::optional<HttpError> failure;
    if (!answer) failure = answer.error();
    char buffer[4096];
    while (!failure) {
        auto got = answer->body().read(buffer);
        if (!got) {
            failure = got.error();
        } else if (*got == 0) {
            break;
        } else {
            received += *got;
        }
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpError::Kind::Io);
    EXPECT_TRUE(failure->text().starts_with(c.told)) << failure->text();
    EXPECT_TRUE(failure->text().ends_with(c.detail)) << failure->text();
    if (c.head_arrives) {
        EXPECT_GT(received, 0u);
    }
}

// A 100000-byte body, so a reply that stops part way still owes bytes.
const std::string kLongBody(100000, 'z');

INSTANTIATE_TEST_SUITE_P(
    HttpAgent, CutTest,
    ::testing::Values(
        CutCase{
            "CutInTheBody",
            RawReply{http_answer("200 OK", {{"Content-Length", std::to_string(kLongBody.size())}},
                                 kLongBody),
                     std::size_t{70000}},
            true,
            // libcurl's text tells how the server closed: "transfer closed with
            // … bytes remaining to read", or a reset.
            "the connection to Vaskor was cut before the transfer was complete (io: ", ")"},
        CutCase{
            "ClosedWithoutAnswer", RawReply{"", std::nullopt}, false,
            "Vaskor closed the connection without answering (io: ", "Empty reply from server)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A server that stops sending ends the request after the low-speed time: a
// missing head as a timeout, a body that stops coming as a stalled read.
struct SilenceCase {
    const char* name;
    std::string before_silence;  // what arrives before the server falls silent
    bool head_arrives;
};

class SilenceTest : public ::testing::TestWithParam<SilenceCase> {};

// The raw server sends before_silence and then holds the connection for 20 s. The agent's limit of
// 1000 bytes a second over one second ends the request well before that, and the 15 s bound on
// elapsed time checks it.
TEST_P(SilenceTest, SilentServerEndsTheRequestWithItsText) {
    const auto& c = GetParam();
    RawHttpServer raw([&](const RawRequest&) {
        RawReply reply{c.before_silence, std::nullopt};
        reply.hold = std::chrono::seconds(20);
        return reply;
    });
    // A kilobyte a second for a second: the body's first bytes do not lift
    // the measured speed above it.
    HttpAgent agent(HttpAgent::Limits{std::chrono::seconds(5), 1000, 1});
    const auto began = std::chrono::steady_clock::now();
    auto answer = agent.get(raw.base() + "/", {});
    std::optional<HttpError> failure;
    if (!answer) {
        failure = answer.error();
    } else {
        char buffer[4096];
        for (;;) {
            auto got = answer->body().read(buffer);
            if (!got) {
                failure = got.error();
                break;
            }
            if (*got == 0) break;
        }
    }
    ASSERT_TRUE(failure.has_value());
    // A missing or partial head makes get fail as Timeout. Once the head has arrived, the stall
    // surfaces from body().read as BodyStalled.
    EXPECT_EQ(answer.has_value(), c.head_arrives);
    if (c.head_arrives) {
        EXPECT_EQ(failure->kind(), HttpError::Kind::BodyStalled);
        EXPECT_EQ(failure->text(), "body data reading stalled");
    } else {
        EXPECT_EQ(failure->kind(), HttpError::Kind::Timeout);
        EXPECT_TRUE(failure->text().starts_with("timeout: ")) << failure->text();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
}

// body_stops sends a complete head announcing 100000 bytes, then only 500 of them, which is below
// the 1000 bytes a second threshold.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceTest,
    ::testing::Values(SilenceCase{"no_head", "", false},
                      SilenceCase{"half_a_head", "HTTP/1.1 200 OK\r\nContent-Le", false},
                      SilenceCase{"body_stops",
                                  "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                      std::string(500, 'b'),
                                  true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The handler records each request's client port. Three requests through fresh copies of one agent
// must arrive from a single port, so the copies reuse one pooled connection. A new agent must then
// arrive from a second port.
TEST(HttpAgent, CopiesShareIdleConnections) {
    LocalHttpServer local;
    std::mutex mutex;
    std::set<int> client_ports;
    local.server.Get("/port", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        client_ports.insert(req.remote_port);
        res.set_content("ok", "text/plain");
    });
    HttpAgent agent;
    for (int i = 0; i < 3; ++i) {
        HttpAgent copy = agent;
        auto answer = copy.get(local.origin() + "/port", {});
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(read_all(*answer), "ok");
    }
    EXPECT_EQ(client_ports.size(), 1u);
    // A separate agent has a pool of its own.
    auto fresh = HttpAgent().get(local.origin() + "/port", {});
    ASSERT_TRUE(fresh.has_value());
    read_all(*fresh);
    EXPECT_EQ(client_ports.size(), 2u);
}

TEST(HttpAgent, KeepsAtMostThreeIdleConnectionsPerHost) {
    // Each round sends five requests at once; the server answers none until
    // all five have arrived, so every round needs five connections.
    constexpr int kAtOnce = 5;
    LocalHttpServer local;
    std::mutex mutex;
    std::condition_variable all_in;
    int arrived = 0;
    std::vector<int> ports;
    // Each handler records its client port and then waits, for at most 10 s, until arrivals reach
    // a multiple of five. This keeps all five connections of a round open at once.
    local.server.Get("/held", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        ports.push_back(req.remote_port);
        ++arrived;
        all_in.notify_all();
        all_in.wait_for(lock, std::chrono::seconds(10), [&] { return arrived % kAtOnce == 0; });
        res.set_content("ok", "text/plain");
    });
    HttpAgent agent;
    // Each thread uses its own copy of the agent, and all copies draw on the agent's shared pool.
    auto round = [&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < kAtOnce; ++i) {
            threads.emplace_back([copy = agent, &local] {
                auto answer = copy.get(local.origin() + "/held", {});
                if (answer) (void)answer->read_to_string(1 << 10);
            });
        }
        for (auto& thread : threads) thread.join();
    };
    round();
    round();
    ASSERT_EQ(ports.size(), 2u * kAtOnce);
    // The first round must use five distinct ports, and exactly three of them must reappear in the
    // second round. These are the three idle connections kept after the first round; the other two
    // are new.
    const std::set<int> first(ports.begin(), ports.begin() + kAtOnce);
    const std::set<int> second(ports.begin() + kAtOnce, ports.end());
    std::vector<int> reused;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                          std::back_inserter(reused));
    EXPECT_EQ(first.size(), static_cast<std::size_t>(kAtOnce));
    EXPECT_EQ(reused.size(), 3u);
}

// Four threads each make 25 requests through their own copy. Each body must be 1000 e's followed
// by that request's own id; for example, thread 2's request 7 asks /echo/207. Answers crossed
// between threads would fail the match, and all 100 must match.
TEST(HttpAgent, CopiesWorkFromManyThreadsAtOnce) {
    LocalHttpServer local;
    local.server.Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(1000, 'e') + req.matches[1].str(), "text/plain");
    });
    HttpAgent agent;
    std::atomic<int> right = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, copy = agent, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string id = std::to_string(t * 100 + i);
                auto answer = copy.get(local.origin() + "/echo/" + id, {});
                if (!answer) continue;
                auto body = answer->read_to_string(1 << 20);
                if (body && *body == std::string(1000, 'e') + id) ++right;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), 100);
}

}  // namespace
}  // namespace vaskor::cli
