#pragma once
// A stand-in for the browser in sign-in tests: raw HTTP requests to the
// loopback listener, and the query fields of an authorisation URL.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "auth/loopback_sockets.hpp"
#include "auth/percent_codec.hpp"

namespace vaskor::auth::testing {

// Sends `request` as is to 127.0.0.1:`port` (::1 with `ipv6`) and answers
// everything the server writes until it closes the connection; empty when
// nothing listens. With `cut_short` the sending side is closed after the
// request, as a browser that gives up in the middle of a body does.
inline std::string send_raw(std::uint16_t port, std::string_view request, bool cut_short = false,
                            bool ipv6 = false) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_storage address{};
    const socklen_t length = loopback_address(ipv6 ? AF_INET6 : AF_INET, port, address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return {};
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    if (cut_short) ::shutdown(fd, SHUT_WR);
    std::string response;
    char buffer[4096];
    while (true) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return response;
}

// A form POST as a browser sends it after a form-post redirect.
inline std::string form_post(std::string_view body, std::string_view path = "/") {
    std::string request = "POST " + std::string(path) + " HTTP/1.1\r\nHost: localhost\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    return request;
}

// The status code of a raw response, or 0.
inline int status_of(std::string_view response) {
    if (response.size() < 12 || response.substr(0, 5) != "HTTP/") return 0;
    return std::stoi(std::string(response.substr(9, 3)));
}

inline std::string body_of(std::string_view response) {
    const auto end = response.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string() : std::string(response.substr(end + 4));
}

// The decoded query fields of a URL.
inline std::map<std::string, std::string> query_fields(std::string_view url) {
    std::map<std::string, std::string> fields;
    const auto question = url.find('?');
    if (question == std::string_view::npos) return fields;
    std::string_view query = url.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const auto eq = piece.find('=');
        fields[std::string(piece.substr(0, eq))] =
            eq == std::string_view::npos ? "" : percent_decode_bytes(piece.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return fields;
}

// The port of a redirect URI "http://localhost:{port}".
inline std::uint16_t port_of(std::string_view redirect_uri) {
    const auto colon = redirect_uri.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(std::string(redirect_uri.substr(colon + 1))));
}

}  // namespace vaskor::auth::testing
