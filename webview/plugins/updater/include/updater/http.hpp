#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaskor::updater {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Reads HTTP(S) URLs for the updater with libcurl: redirects followed (HTTP and
// HTTPS only), the given user agent, and each extra header sent as given.
// Failures throw UpdateError.
class HttpClient {
  public:
    explicit HttpClient(std::string user_agent);

    // GET `url`; a body longer than `max_body` bytes fails. Any status is
    // answered; the caller decides what it means.
    HttpResponse get(const std::string& url, const HttpHeaders& headers,
                     std::size_t max_body) const;

    struct DownloadEvents {
        // Once, before the first byte: the announced length, if any.
        std::function<void(std::optional<std::uint64_t>)> started;
        // After each chunk written to the file.
        std::function<void(std::size_t)> chunk;
    };

    // GET `url` and write its body to `out`. A status other than 2xx, a
    // transfer that breaks off, a failed write or a body longer than
    // `max_body` bytes (announced or sent) fails.
    void download(const std::string& url, std::FILE* out, const DownloadEvents& events,
                  std::uint64_t max_body) const;

  private:
    std::string user_agent_;
};

}  // namespace vaskor::updater
