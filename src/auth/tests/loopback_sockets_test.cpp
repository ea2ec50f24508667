/*
 * Checks how bind_loopback_listeners pairs an IPv4 and an IPv6 loopback listener on one port,
 * first against a scripted binder and then against real sockets. The scripted binder records each
 * (family, port) it is asked for and answers from the case's function. Whenever port 0 is asked it
 * hands out 40000, 40001 and so on, so each case can state the exact sequence of binds expected. A
 * case expects either the shared port and whether ::1 is held, or the errno the whole bind gave
 * back.
 */
#include "auth/loopback_sockets.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vaskor::auth {
namespace {

// A bind that the case scripts: each call is noted as (family, port) and
// answered by `answer`; a socket it answers has no descriptor.
struct ScriptedBind {
    // Gets the family, the port asked and the zero-based index of the call; any nonzero return is
    // the errno that bind fails with.
    std::function<int(int family, std::uint16_t port, int call)> answer;  // 0 binds
    std::vector<std::pair<int, std::uint16_t>> calls;
    // Port handed out for each bind on port 0; it counts up, so every retry draws a new one.
    std::uint16_t next_port = 40000;

    LoopbackBinder binder() {
        return [this](int family, std::uint16_t port) -> Result<ListeningSocket, int> {
            calls.emplace_back(family, port);
            // The call was just recorded, so size minus one is this call's index.
            const int error = answer(family, port, static_cast<int>(calls.size()) - 1);
            if (error != 0) return unexpected(error);
            // A port asked for explicitly is kept, so the IPv6 bind reports the port it was told
            // to take.
            return ListeningSocket(-1, port == 0 ? next_port++ : port);
        };
    }
};

struct BindCase {
    std::string name;
    std::function<int(int family, std::uint16_t port, int call)> answer;
    // The outcome: the port of both sockets, whether ::1 is bound, or the error.
    std::uint16_t port;
    bool ipv6;
    int error;
    // The binds tried, in order.
    std::vector<std::pair<int, std::uint16_t>> calls;
};

// Names the case in test listings.
void PrintTo(const BindCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopbackListenersBind : public ::testing::TestWithParam<BindCase> {};

// The bind sequence is checked in every case, failing ones included, where it shows how far the
// listener got before it gave up.
TEST_P(LoopbackListenersBind, BindsBothAddressesOnOnePortOrSaysWhy) {
    const BindCase& c = GetParam();
    ScriptedBind bind;
    bind.answer = c.answer;
    auto listeners = bind_loopback_listeners(bind.binder());
    EXPECT_EQ(bind.calls, c.calls);
    // A nonzero error marks a case where no listeners may come back; port and ipv6 are then not
    // looked at.
    if (c.error != 0) {
        ASSERT_FALSE(listeners);
        EXPECT_EQ(listeners.error(), c.error);
        return;
    }
    ASSERT_TRUE(listeners) << listeners.error();
    EXPECT_EQ(listeners->port(), c.port);
    ASSERT_EQ(listeners->ipv6.has_value(), c.ipv6);
    if (c.ipv6) {
        EXPECT_EQ(listeners->ipv6->port(), c.port);
    }
}

// Lets every IPv4 bind succeed and makes every IPv6 bind fail with `error`.
int v6_fails_with(int family, int error) {
    return family == AF_INET6 ? error : 0;
}

// Expected binds when ::1 refuses every port: each attempt draws a fresh IPv4 port (40000, 40001,
// ...) and tries it on IPv6, for kLoopbackPortAttempts attempts in all.
std::vector<std::pair<int, std::uint16_t>> taken_everywhere_calls() {
    std::vector<std::pair<int, std::uint16_t>> calls;
    for (int i = 0; i < kLoopbackPortAttempts; ++i) {
        calls.emplace_back(AF_INET, 0);
        calls.emplace_back(AF_INET6, static_cast<std::uint16_t>(40000 + i));
    }
    return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackListenersBind,
    ::testing::Values(
        BindCase{"both_free",
                 [](int, std::uint16_t, int) { return 0; },
                 40000,
                 true,
                 0,
                 {{AF_INET, 0}, {AF_INET6, 40000}}},
        BindCase{"port_taken_on_ipv6_moves_both",
                 [](int family, std::uint16_t port, int) {
                     // Only the first port is busy on ::1, so the IPv4 socket on 40000 is given up
                     // and the pair moves to 40001, the next port the script hands out.
                     return family == AF_INET6 && port == 40000 ? EADDRINUSE : 0;
                 },
                 40001,
                 true,
                 0,
                 {{AF_INET, 0}, {AF_INET6, 40000}, {AF_INET, 0}, {AF_INET6, 40001}}},
        BindCase{
            "no_ipv6_address",
            [](int family, std::uint16_t, int) { return v6_fails_with(family, EADDRNOTAVAIL); },
            40000,
            false,
            0,
            {{AF_INET, 0}, {AF_INET6, 40000}}},
        BindCase{"no_ipv6_in_the_kernel",
                 [](int family, std::uint16_t, int) { return v6_fails_with(family, EAFNOSUPPORT); },
                 40000,
                 false,
                 0,
                 {{AF_INET, 0}, {AF_INET6, 40000}}},
        BindCase{"ipv4_fails",
                 [](int family, std::uint16_t, int) { return family == AF_INET ? EMFILE : 0; },
                 0,
                 false,
                 EMFILE,
                 {{AF_INET, 0}}},
        // Serving 127.0.0.1 alone would leave ::1 open to anyone.
        BindCase{"ipv6_refused_otherwise",
                 [](int family, std::uint16_t, int) { return v6_fails_with(family, EACCES); },
                 0,
                 false,
                 EACCES,
                 {{AF_INET, 0}, {AF_INET6, 40000}}},
        BindCase{"every_port_taken_on_ipv6",
                 [](int family, std::uint16_t, int) { return v6_fails_with(family, EADDRINUSE); },
                 0, false, EADDRINUSE, taken_everywhere_calls()}),
    [](const auto& param_info) { return param_info.param.name; });

// Uses real sockets: a second bind on a port the first socket still holds must fail with
// EADDRINUSE on each family; without an IPv6 loopback the test skips after the IPv4 half.
TEST(ListenOnLoopback, BindsTheAskedAddressAndReportsATakenPort) {
    auto v4 = listen_on_loopback(AF_INET, 0);
    ASSERT_TRUE(v4) << v4.error();
    EXPECT_GT(v4->port(), 0);
    EXPECT_GE(v4->fd(), 0);
    auto again = listen_on_loopback(AF_INET, v4->port());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), EADDRINUSE);

    auto v6 = listen_on_loopback(AF_INET6, 0);
    if (!v6) GTEST_SKIP() << "no IPv6 loopback on this machine";
    auto v6_again = listen_on_loopback(AF_INET6, v6->port());
    ASSERT_FALSE(v6_again);
    EXPECT_EQ(v6_again.error(), EADDRINUSE);
}

}  // namespace
}  // namespace vaskor::auth
