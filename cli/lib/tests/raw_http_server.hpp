#pragma once
// A small HTTP server on 127.0.0.1 for tests that need answers byte by byte:
// wrong lengths, odd headers, a connection cut in the middle of a body. Each
// connection serves one request and is then closed.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vaskor::cli::testing {

struct RawRequest {
    std::string method;
    std::string target;                          // e.g. "/v5/runs/vkr-..."
    std::map<std::string, std::string> headers;  // names in lower case
};

struct RawReply {
    std::string bytes;               // the whole answer as sent on the wire
    std::optional<std::size_t> cut;  // close the connection after this many bytes
    // After the bytes, keep the connection open and silent this long (or
    // until the server stops).
    std::chrono::milliseconds hold{0};
    // After the bytes, send zeros until the peer goes away.
    bool endless = false;
};

class RawHttpServer {
  public:
    using Handler = std::function<RawReply(const RawRequest&)>;

    explicit RawHttpServer(Handler handler);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string base() const;  // "http://127.0.0.1:<port>"
    std::vector<RawRequest> requests() const;

  private:
    void serve();
    void handle(int connection);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
    std::thread thread_;
};

// "HTTP/1.1 <status line>" with the given headers, a Connection: close
// header and the body.
std::string http_answer(const std::string& status_line,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body);

}  // namespace vaskor::cli::testing
