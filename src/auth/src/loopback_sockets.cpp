#include "auth/loopback_sockets.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace vaskor::auth {

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

// Closes the descriptor held before taking the other's; the self check keeps a self-move from
// closing the descriptor it would keep.
ListeningSocket& ListeningSocket::operator=(ListeningSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        port_ = other.port_;
    }
    return *this;
}

ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) ::close(fd_);
}

int ListeningSocket::release() {
    return std::exchange(fd_, -1);
}

// Zeroes the whole storage first so the fields left unset are zero, and any family other than
// AF_INET6 gets an IPv4 address. Answers the length of the structure filled in, as bind needs it.
socklen_t loopback_address(int family, std::uint16_t port, sockaddr_storage& address) {
    address = {};
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_loopback;
        return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof v4;
}

Result<ListeningSocket, int> listen_on_loopback(int family, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return unexpected(errno);
    // Owned from here on, so each failing step below closes fd on return; the bound port is read
    // only after listen.
    ListeningSocket socket(fd, 0);
    if (family == AF_INET6) {
        // ::1 only: the IPv4 side has a socket of its own.
        const int on = 1;
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
            return unexpected(errno);
        }
    }
    sockaddr_storage address{};
    const socklen_t length = loopback_address(family, port, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return unexpected(errno);
    if (::listen(fd, SOMAXCONN) != 0) return unexpected(errno);
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
        return unexpected(errno);
    }
    // The port comes back in network byte order; with port 0 requested, it is the one the system
    // chose.
    const std::uint16_t bound_port = family == AF_INET6
                                         ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
    return ListeningSocket(socket.release(), bound_port);
}

namespace {

// The errors of a machine (or container) that has no IPv6 loopback.
bool no_ipv6(int error) {
    return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT;
}

}  // namespace

Result<LoopbackListeners, int> bind_loopback_listeners(const LoopbackBinder& bind) {
    int last_error = EADDRINUSE;
    // Ports taken on ::1 stay held on 127.0.0.1 until the search ends, so
    // that the system does not hand out the same port again.
    std::vector<ListeningSocket> passed_over;
    // Each attempt takes any free IPv4 port and asks for the same port on ::1. An IPv4 failure, or
    // an IPv6 error other than a busy port, ends the search at once. The passed-over sockets close
    // when the function returns.
    for (int attempt = 0; attempt < kLoopbackPortAttempts; ++attempt) {
        auto ipv4 = bind(AF_INET, 0);
        if (!ipv4) return unexpected(ipv4.error());
        auto ipv6 = bind(AF_INET6, ipv4->port());
        if (ipv6) return LoopbackListeners{std::move(*ipv4), std::move(*ipv6)};
        if (no_ipv6(ipv6.error())) return LoopbackListeners{std::move(*ipv4), std::nullopt};
        if (ipv6.error() != EADDRINUSE) return unexpected(ipv6.error());
        last_error = ipv6.error();
        passed_over.push_back(std::move(*ipv4));
    }
    return unexpected(last_error);
}

}  // namespace vaskor::auth
