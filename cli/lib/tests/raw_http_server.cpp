/*
 * Runs a loopback HTTP server for tests on one background thread, which accepts connections one at
 * a time. For each connection it reads the request head, records it under a mutex, asks the
 * handler for a RawReply and writes the reply bytes. The bytes may be cut short with a reset, or
 * followed by endless zeros or a silent hold. The destructor raises stopping_ and shuts the
 * listener down; the wait loops check stopping_, so the thread can end before the descriptor is
 * closed.
 */
#include "raw_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace vaskor::cli::testing {
namespace {

// Passes each byte as unsigned char so that bytes above 127 never reach tolower as negative
// values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads until the blank line that ends the head; a body is never parsed. Returns nullopt if the
// peer closes or recv fails first. A repeated header keeps its last value, and leading spaces of
// each value are dropped.
std::optional<RawRequest> read_request(int connection) {
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // One recv may pull bytes beyond the blank line; they stay in head, but parsing stops at
        // the blank line.
        ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) return std::nullopt;
        head.append(chunk, static_cast<std::size_t>(n));
    }
    RawRequest request;
    std::string_view rest(head);
    auto line_end = rest.find("\r\n");
    std::string_view first = rest.substr(0, line_end);
    auto space1 = first.find(' ');
    auto space2 = first.find(' ', space1 + 1);
    request.method = std::string(first.substr(0, space1));
    request.target = std::string(first.substr(space1 + 1, space2 - space1 - 1));
    rest.remove_prefix(line_end + 2);
    // The empty line begins with CRLF once the previous line's CRLF has been removed.
    while (!rest.empty() && !rest.starts_with("\r\n")) {
        line_end = rest.find("\r\n");
        std::string_view line = rest.substr(0, line_end);
        auto colon = line.find(':');
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers[lower(std::string(line.substr(0, colon)))] = std::string(value);
        rest.remove_prefix(line_end + 2);
    }
    return request;
}

}  // namespace

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. A bind or
// listen failure throws. The thread starts last, after listener_ and port_ are set.
RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// shutdown wakes the serve loop. Joining before close means the thread never polls or accepts on a
// closed descriptor.
RawHttpServer::~RawHttpServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string RawHttpServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy under the lock, because the serve thread appends concurrently.
std::vector<RawRequest> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// poll waits at most 100 ms so stopping_ is rechecked. Connections are handled in turn, so a reply
// that holds or streams delays the next accept.
void RawHttpServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        handle(connection);
        ::close(connection);
    }
}

// The request is recorded before the handler runs, so requests() lists it even when the reply is
// cut or never finishes.
void RawHttpServer::handle(int connection) {
    auto request = read_request(connection);
    if (!request) return;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
    }
    RawReply reply = handler_(*request);
    // A cut past the end of the reply is clamped: with 100 bytes, cut 40 sends 40 bytes and cut
    // 500 sends all 100.
    std::size_t limit = std::min(reply.bytes.size(), reply.cut.value_or(reply.bytes.size()));
    std::size_t sent = 0;
    while (sent < limit) {
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of SIGPIPE, and handling
        // stops.
        ssize_t n = ::send(connection, reply.bytes.data() + sent, limit - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    if (reply.cut) {
        // Reset rather than close cleanly, as a dropped peer would.
        linger hard{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // Returning skips endless and hold; the close in serve then sends the reset.
        return;
    }
    const std::string zeros(65536, '\0');
    while (reply.endless && !stopping_) {
        if (::send(connection, zeros.data(), zeros.size(), MSG_NOSIGNAL) <= 0) return;
    }
    // The hold is measured from after the bytes. Data from the peer is read and dropped, and recv
    // returning 0 or less ends the wait.
    const auto until = std::chrono::steady_clock::now() + reply.hold;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        // Wake early when the peer goes away.
        pollfd peer{connection, POLLIN, 0};
        if (::poll(&peer, 1, 50) > 0) {
            char unused[512];
            if (::recv(connection, unused, sizeof unused, 0) <= 0) return;
        }
    }
}

// Only Connection: close is added; callers supply any Content-Length among the headers.
std::string http_answer(const std::string& status_line,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body) {
    std::string out = "HTTP/1.1 " + status_line + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

}  // namespace vaskor::cli::testing
