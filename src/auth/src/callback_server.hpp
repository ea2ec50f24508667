#pragma once
// The HTTP server of one listening socket of the sign-in listener. It serves
// each connection for one request and can read the body that a request
// declared where the HTTP library reads none (a GET, an OPTIONS, a method of
// its own), since the listener takes the callback whatever the method.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "auth/loopback_sockets.hpp"
#include "result.hpp"

namespace vaskor::auth {

// The longest request body the listener reads; a callback form is a few
// kilobytes at most.
inline constexpr std::size_t kMaxCallbackBody = 64 * 1024;
// The most the listener reads of one request: its request line, header
// fields and body with the body's framing. The header fields of a browser's
// form post are a few kilobytes.
inline constexpr std::size_t kMaxRequestBytes = 2 * kMaxCallbackBody;

enum class ChunkedRead { Complete, Malformed, TooLarge };

// Reads a chunked body from `stream` up to and including its trailer fields,
// appending the data to `out`. Malformed when the chunks are malformed or the
// stream ends early; TooLarge, without reading further, as soon as the data
// (or the trailer fields) would exceed `limit` bytes.
ChunkedRead read_chunked(httplib::Stream& stream, std::string& out, std::size_t limit);

class CallbackServer : public httplib::Server {
  public:
    // Takes over a socket that is bound and listening.
    explicit CallbackServer(ListeningSocket socket);
    CallbackServer(const CallbackServer&) = delete;
    CallbackServer& operator=(const CallbackServer&) = delete;
    ~CallbackServer() override;

    // Accepts and serves connections until stopped.
    bool serve();
    // True once serve() has returned.
    bool finished() const { return finished_; }

    // The longest time one request may take to arrive, from its first byte
    // to the end of its body. Set before serving.
    void set_request_time_limit(std::chrono::milliseconds limit) { request_time_limit_ = limit; }

    // Reads the body that the request being handled declared, by
    // "Content-Length" (a decimal number) or chunked "Transfer-Encoding";
    // empty when it declared none. A body longer than kMaxCallbackBody is
    // refused unread. Only for a request whose body the server has not read,
    // from within the handler.
    Result<std::string, std::string> read_declared_body(const httplib::Request& request);

  private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits until the connection has a request to read; false when it
    // closes, stays idle too long, or the server stops meanwhile.
    bool wait_for_request(socket_t sock) const;

    // The connection being served; the server has one worker.
    httplib::Stream* current_ = nullptr;
    bool served_ = false;
    std::atomic<bool> finished_{false};
    std::chrono::milliseconds request_time_limit_{std::chrono::seconds(10)};
};

}  // namespace vaskor::auth
