#pragma once
// The listening sockets of the sign-in listener: 127.0.0.1 and ::1 on one
// port, so that "localhost" reaches this program whichever of the two
// addresses the browser tries first.

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "result.hpp"

namespace vaskor::auth {

// A listening TCP socket; closed when destroyed unless released.
class ListeningSocket {
  public:
    ListeningSocket(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&& other) noexcept;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    ~ListeningSocket();

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }
    // Hands the descriptor over; the caller closes it.
    int release();

  private:
    int fd_;
    std::uint16_t port_;
};

// Fills `address` with the loopback address of `family` (AF_INET:
// 127.0.0.1, AF_INET6: ::1) and `port`; answers its length.
socklen_t loopback_address(int family, std::uint16_t port, sockaddr_storage& address);

// Binds and listens on the loopback address of `family` (AF_INET: 127.0.0.1,
// AF_INET6: ::1 only) at `port`, 0 letting the system choose. Fails with the
// system's error number.
Result<ListeningSocket, int> listen_on_loopback(int family, std::uint16_t port);

struct LoopbackListeners {
    ListeningSocket ipv4;
    // Absent on a machine without IPv6.
    std::optional<ListeningSocket> ipv6;
    std::uint16_t port() const { return ipv4.port(); }
};

using LoopbackBinder = std::function<Result<ListeningSocket, int>(int family, std::uint16_t port)>;

// How many ports are tried before a port that is taken on ::1 ends the search.
inline constexpr int kLoopbackPortAttempts = 32;

// Binds 127.0.0.1 on a system-chosen port and ::1 on the same port. When
// something else holds that port on ::1, both are bound again on another
// port; when the machine has no IPv6, 127.0.0.1 serves alone. Any other
// failure is the system's error number.
Result<LoopbackListeners, int> bind_loopback_listeners(
    const LoopbackBinder& bind = listen_on_loopback);

}  // namespace vaskor::auth
