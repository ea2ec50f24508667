/*
 * An httplib server bound to one socket that is already listening, which answers one request per
 * connection and then closes it. process_and_close_socket waits for the first bytes and wraps the
 * socket in ConnectionStream, which caps the bytes taken and stops reading at the request's
 * deadline. It keeps that stream in current_ while httplib processes the request. This lets
 * read_declared_body, called from a handler, read the body from the same stream, either chunked
 * through read_chunked or by Content-Length, both capped at kMaxCallbackBody. serve() marks the
 * socket as handed to httplib and, once listening ends, sets finished_, which other threads poll.
 */
#include "callback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

namespace vaskor::auth {

namespace {

constexpr const char* kUnreadable = "the request body could not be read";
constexpr const char* kTooLarge = "the request body is larger than 64 KB";
// The longest chunk-size or trailer line accepted.
constexpr std::size_t kMaxLineLength = 4096;

// Truncates to whole milliseconds: 1 s and 500000 µs give 1500.
int to_milliseconds(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// poll is retried when a signal interrupts it; a time-out or any other error gives false. Any
// reported event counts as ready, a hang-up included.
bool wait_on(int fd, short events, int timeout_ms) {
    pollfd entry{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    ip = text;
}

// One accepted connection, read through a small buffer (the request line
// and headers are read a byte at a time) with the server's time-outs; no
// read waits past the request's deadline, and no more than kMaxRequestBytes
// are taken from the connection.
class ConnectionStream final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int fd, int read_timeout_ms, int write_timeout_ms, Clock::time_point deadline)
        : fd_(fd),
          read_timeout_ms_(read_timeout_ms),
          write_timeout_ms_(write_timeout_ms),
          deadline_(deadline) {}

    // Buffered bytes make the stream readable without polling the socket.
    bool is_readable() const override { return begin_ < end_ || wait_to_read(); }
    bool is_writable() const override { return wait_on(fd_, POLLOUT, write_timeout_ms_); }

    // The buffer is refilled only once it is empty. Each refill takes at most min(4096, left_)
    // bytes, so the total taken never exceeds kMaxRequestBytes. Once that allowance is spent, or
    // the deadline or read time-out passes, it returns -1; a peer that closed gives 0.
    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == end_) {
            if (left_ == 0 || !wait_to_read()) return -1;
            ssize_t n = 0;
            do {
                n = ::recv(fd_, buffer_, std::min(sizeof buffer_, left_), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            left_ -= end_;
        }
        const std::size_t count = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a partial write returns the count
    // that was sent.
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n = 0;
        do {
            n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            address_text(address, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            address_text(address, ip, port);
        }
    }

    socket_t socket() const override { return fd_; }

  private:
    // Waits the lesser of the read time-out and the time left before the deadline, rounded up:
    // with 2.3 ms left and a 5000 ms time-out it polls for 3 ms. Past the deadline it does not
    // poll at all.
    bool wait_to_read() const {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0) return false;
        return wait_on(fd_, POLLIN, static_cast<int>(std::min<long long>(left, read_timeout_ms_)));
    }

    int fd_;
    int read_timeout_ms_;
    int write_timeout_ms_;
    Clock::time_point deadline_;
    // Bytes still allowed from the socket for the whole request, headers and body together.
    std::size_t left_ = kMaxRequestBytes;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Any short read fails the whole read; out keeps the bytes that did arrive.
bool read_exactly(httplib::Stream& stream, std::size_t length, std::string& out) {
    char buffer[4096];
    while (length > 0) {
        const ssize_t n = stream.read(buffer, std::min(length, sizeof buffer));
        if (n <= 0) return false;
        out.append(buffer, static_cast<std::size_t>(n));
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A line up to CRLF, without it.
std::optional<std::string> read_line(httplib::Stream& stream) {
    // A bare LF fails, and so does a line that grows past kMaxLineLength bytes counting its CR.
    // With a limit of 4096, the longest accepted line has 4095 bytes before the CRLF.
    std::string line;
    char c = 0;
    while (line.size() <= kMaxLineLength) {
        if (stream.read(&c, 1) != 1) return std::nullopt;
        if (c == '\n') {
            if (line.empty() || line.back() != '\r') return std::nullopt;
            line.pop_back();
            return line;
        }
        line.push_back(c);
    }
    return std::nullopt;
}

// Only bases 10 and 16 are used; signs and spaces are refused. The check is made before
// multiplying, so overflow returns nothing instead of wrapping: "ff" in base 16 gives 255.
std::optional<std::size_t> parse_number(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        if (value > (static_cast<std::size_t>(-1) - static_cast<std::size_t>(digit)) /
                        static_cast<std::size_t>(base)) {
            return std::nullopt;
        }
        value = value * static_cast<std::size_t>(base) + static_cast<std::size_t>(digit);
    }
    return value;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Chunk extensions after ';' are ignored and trailing spaces or tabs trimmed, so "1a ;x=y" means
// 26 bytes. The room check cannot underflow, since a full out leaves room 0. Each chunk's data
// must be followed by an empty line, and a zero size ends the data.
ChunkedRead read_chunked(httplib::Stream& stream, std::string& out, std::size_t limit) {
    while (true) {
        const auto line = read_line(stream);
        if (!line) return ChunkedRead::Malformed;
        const std::string_view size_text = std::string_view(*line).substr(0, line->find(';'));
        const auto size =
            parse_number(size_text.substr(0, size_text.find_last_not_of(" \t") + 1), 16);
        if (!size) return ChunkedRead::Malformed;
        if (*size == 0) break;
        if (*size > limit - std::min(limit, out.size())) return ChunkedRead::TooLarge;
        if (!read_exactly(stream, *size, out)) return ChunkedRead::Malformed;
        const auto end = read_line(stream);
        if (!end || !end->empty()) return ChunkedRead::Malformed;
    }
    // Trailer fields up to the empty line, as many as fit in the limit.
    std::size_t trailers = 0;
    while (true) {
        const auto trailer = read_line(stream);
        if (!trailer) return ChunkedRead::Malformed;
        if (trailer->empty()) return ChunkedRead::Complete;
        trailers += trailer->size() + 2;
        if (trailers > limit) return ChunkedRead::TooLarge;
    }
}

CallbackServer::CallbackServer(ListeningSocket socket) {
    // The server now owns the descriptor; the destructor closes it if serve() never ran.
    svr_sock_ = socket.release();
}

CallbackServer::~CallbackServer() {
    // A server that never served still owns its socket; serving closes it.
    if (!served_ && svr_sock_ != INVALID_SOCKET) ::close(svr_sock_);
}

bool CallbackServer::serve() {
    // served_ is set before listening, so the destructor does not close a socket that httplib has
    // taken over.
    served_ = true;
    const bool ended_well = listen_after_bind();
    finished_ = true;
    return ended_well;
}

// Polls in 10 ms slices so a stopped server, whose svr_sock_ httplib's stop() resets, stops
// waiting within a slice. It gives up after the keep-alive time-out.
bool CallbackServer::wait_for_request(socket_t sock) const {
    constexpr int kSliceMs = 10;
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        pollfd entry{sock, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kSliceMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= give_up) return false;
    }
    return false;
}

bool CallbackServer::process_and_close_socket(socket_t sock) {
    bool processed = false;
    if (wait_for_request(sock)) {
        ConnectionStream stream(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                                to_milliseconds(write_timeout_sec_, write_timeout_usec_),
                                ConnectionStream::Clock::now() + request_time_limit_);
        // current_ points at this stack stream only while process_request runs. It is cleared
        // before the stream is destroyed, and read_declared_body refuses when it is null.
        current_ = &stream;
        bool closed = false;
        // The connection closes after this one request, so each connection carries a single
        // request.
        processed = process_request(stream, /*close_connection=*/true, closed, nullptr);
        current_ = nullptr;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return processed;
}

Result<std::string, std::string> CallbackServer::read_declared_body(
    const httplib::Request& request) {
    std::string body;
    if (current_ == nullptr) return unexpected(std::string(kUnreadable));
    if (request.has_header("Transfer-Encoding")) {
        // Only the single coding "chunked" is accepted, in any case; a list such as "gzip,
        // chunked" is refused as unreadable.
        if (!equals_ignoring_case(request.get_header_value("Transfer-Encoding"), "chunked")) {
            return unexpected(std::string(kUnreadable));
        }
        switch (read_chunked(*current_, body, kMaxCallbackBody)) {
            case ChunkedRead::Complete:
                return body;
            case ChunkedRead::TooLarge:
                return unexpected(std::string(kTooLarge));
            case ChunkedRead::Malformed:
                break;
        }
        return unexpected(std::string(kUnreadable));
    }
    if (!request.has_header("Content-Length")) return body;
    const std::string length_text = request.get_header_value("Content-Length");
    if (length_text.empty() || length_text.find_first_not_of("0123456789") != std::string::npos) {
        // A length that is not plain digits reads nothing here; handle_callback_request then
        // answers such a request with 404.
        return body;  // no length: nothing to read
    }
    const auto length = parse_number(length_text, 10);
    // An oversize length is refused before any byte is read. A number too large for size_t fails
    // to parse and is reported as unreadable.
    if (length && *length > kMaxCallbackBody) return unexpected(std::string(kTooLarge));
    if (!length || !read_exactly(*current_, *length, body)) {
        return unexpected(std::string(kUnreadable));
    }
    return body;
}

}  // namespace vaskor::auth
