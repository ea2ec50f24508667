// Another local process may connect to the sign-in listener while it waits.
// It cannot make the listener read without end, nor hold it so long that the
// browser's callback is not taken.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "auth/authflow.hpp"
#include "auth/loopback_sockets.hpp"
#include "test_browser.hpp"

namespace vaskor::auth {
namespace {

using testing::form_post;
using testing::port_of;
using testing::query_fields;
using testing::send_raw;

using namespace std::chrono_literals;

// A connection that sends what it is told, for as long as the listener
// takes it.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_storage address{};
        const socklen_t length = loopback_address(AF_INET, port, address);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }

    // False once the listener no longer takes what is sent.
    bool send(std::string_view bytes) {
        while (fd_ >= 0 && !bytes.empty()) {
            const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return fd_ >= 0;
    }

  private:
    int fd_;
};

// Starts a service sign-in whose "browser" runs `abuse` against the
// listener on a thread of its own and, while that goes on, posts the real
// callback on a second connection. Answers the flow's result.
Result<std::string, std::string> sign_in_beside(
    const std::function<void(std::uint16_t port, const std::atomic<bool>& done)>& abuse,
    std::chrono::milliseconds request_time_limit, std::chrono::milliseconds browser_wait) {
    std::atomic<bool> done{false};
    std::thread abuser;
    std::thread browser;
    SignInSettings settings;
    settings.website_origin = "http://127.0.0.1:9";
    settings.pause_before_browser = 0ms;
    settings.browser_wait = browser_wait;
    settings.request_time_limit = request_time_limit;
    settings.open_browser = [&](const std::string& url) -> Result<bool, IoError> {
        const auto query = query_fields(url);
        const std::uint16_t port = port_of(query.at("redirect_uri"));
        abuser = std::thread([&abuse, &done, port] { abuse(port, done); });
        const std::string callback = form_post("token=real&state=" + query.at("state"));
        browser = std::thread([port, callback] {
            // Behind the abuser's connection.
            std::this_thread::sleep_for(50ms);
            send_raw(port, callback);
        });
        return true;
    };
    auto token = browser_sign_in(settings);
    done = true;
    if (browser.joinable()) browser.join();
    if (abuser.joinable()) abuser.join();
    return token;
}

struct EndlessBodyCase {
    std::string name;
    std::string head;
    // Sent again and again after the head.
    std::string piece = "1000\r\n" + std::string(0x1000, 'a') + "\r\n";
};

// Names the case in test listings.
void PrintTo(const EndlessBodyCase& c, std::ostream* os) {
    *os << c.name;
}

class EndlessBody : public ::testing::TestWithParam<EndlessBodyCase> {};

// The listener reads at most 64 KB of a body, and at most twice that of a
// whole request, refuses the request and closes its connection: the sender
// cannot hand over more than that plus what the sockets buffer.
TEST_P(EndlessBody, IsCutOffAndTheCallbackIsStillTaken) {
    constexpr std::size_t kOffered = std::size_t{128} << 20;
    constexpr std::size_t kBufferedAtMost = std::size_t{32} << 20;
    std::size_t taken = 0;
    auto token = sign_in_beside(
        [&](std::uint16_t port, const std::atomic<bool>&) {
            RawConnection connection(port);
            const std::string& piece = GetParam().piece;
            if (!connection.send(GetParam().head)) return;
            while (taken < kOffered && connection.send(piece)) taken += piece.size();
        },
        10s, 30s);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "real");
    EXPECT_LT(taken, kBufferedAtMost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessBody,
    ::testing::Values(
        EndlessBodyCase{"chunked_post",
                        "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n\r\n"},
        EndlessBodyCase{"chunked_get",
                        "GET / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"},
        EndlessBodyCase{"huge_declared_length",
                        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4294967296\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n\r\n"},
        EndlessBodyCase{"huge_declared_length_of_a_get",
                        "GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4294967296\r\n\r\n"},
        // Each field short enough, but without end.
        EndlessBodyCase{"header_fields", "POST / HTTP/1.1\r\nHost: localhost\r\n",
                        "X-Filler: " + std::string(4000, 'a') + "\r\n"},
        // Each chunk within the body limit, but its extension without end.
        EndlessBodyCase{"chunk_extensions",
                        "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n",
                        "1;x=" + std::string(4000, 'a') + "\r\na\r\n"}),
    [](const auto& param_info) { return param_info.param.name; });

struct SlowRequestCase {
    std::string name;
    std::string head;
    std::string trickle;
};

// Names the case in test listings.
void PrintTo(const SlowRequestCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowRequest : public ::testing::TestWithParam<SlowRequestCase> {};

// Each piece comes well within the read time-out, but the request as a whole
// takes longer than the listener gives one request: it is given up, and the
// callback queued behind it is taken long before the sign-in's wait ends.
TEST_P(SlowRequest, IsGivenUpAndTheCallbackIsStillTaken) {
    const SlowRequestCase& c = GetParam();
    auto token = sign_in_beside(
        [&c](std::uint16_t port, const std::atomic<bool>& done) {
            RawConnection connection(port);
            if (!connection.send(c.head)) return;
            while (!done && connection.send(c.trickle)) std::this_thread::sleep_for(100ms);
        },
        500ms, 4s);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "real");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowRequest,
    ::testing::Values(
        SlowRequestCase{"body",
                        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 60000\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n\r\n",
                        "a"},
        SlowRequestCase{"chunked_body",
                        "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n",
                        "1\r\na\r\n"},
        SlowRequestCase{"headers", "GET / HTTP/1.1\r\nHost: localhost\r\n", "X-A: b\r\n"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace vaskor::auth
