#pragma once
// The blocking HTTP/1.1 client behind UserClient. Copies of an agent share
// one cache of idle connections, safe to use from several threads at once.

#include <chrono>
#include <memory>
#include <string>

#include "http_error.hpp"
#include "http_response.hpp"
#include "result.hpp"

namespace vaskor::cli {

// When a request gives up on a server that does not answer. A connection not
// made within `connect` fails with "timeout: …"; fewer than `low_speed_bytes`
// bytes a second for `low_speed_seconds` ends the request too: before the
// answer's head with "timeout: …", inside the body with "body data reading
// stalled". A transfer paused while its reader writes to disk is not measured.
struct HttpLimits {
    std::chrono::milliseconds connect{30000};
    long low_speed_bytes = 1024;
    long low_speed_seconds = 30;
};

class HttpAgent {
  public:
    static constexpr int kMaxRedirects = 10;
    static constexpr long kMaxHeaderBlock = 65536;
    static constexpr long kBufferSize = 131072;
    static constexpr long kMaxIdleConnections = 10;
    static constexpr long kMaxIdlePerHost = 3;
    static constexpr long kIdleSeconds = 15;

    // Whether a GET follows redirects or answers with the redirect itself.
    enum class Redirects { Follow, Keep };

    using Limits = HttpLimits;

    explicit HttpAgent(Limits limits = {});

    // Sends a GET of `url` with `headers` and returns once the head of the
    // final answer (after redirects) has arrived, whatever its status. An
    // "Authorization" header is sent on redirects to the same host only.
    // A header whose name is not a token or whose value holds a control
    // character other than tab is refused before anything is sent. With
    // Redirects::Keep a redirect is the answer, its Location unfollowed.
    Result<HttpResponse, HttpError> get(const std::string& url, const HeaderList& headers,
                                        Redirects redirects = Redirects::Follow) const;

    // The connection cache and its locks (defined with the transfer code).
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace vaskor::cli
