#pragma once
// An HTTP answer whose head has arrived and whose body is read on demand.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_error.hpp"
#include "result.hpp"

namespace vaskor::cli {

// The body of an answer, read in pieces. A read returns the number of bytes
// placed at the start of `buffer` (0 only at the end of the body) or the
// failure that ended the transfer.
class BodyReader {
  public:
    virtual ~BodyReader() = default;
    virtual Result<std::size_t, HttpError> read(std::span<char> buffer) = 0;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class HttpResponse {
  public:
    HttpResponse(int status, std::string url, HeaderList headers, std::unique_ptr<BodyReader> body)
        : status_(status),
          url_(std::move(url)),
          headers_(std::move(headers)),
          body_(std::move(body)) {}

    int status() const { return status_; }
    // The URL that was finally answered, after any redirects.
    const std::string& url() const { return url_; }
    // The first value of the header `name` (compared without regard to case),
    // as the raw bytes that arrived, without surrounding blanks.
    std::optional<std::string> header(std::string_view name) const;
    const HeaderList& headers() const { return headers_; }
    BodyReader& body() { return *body_; }

    // Reads the rest of the body; more than `limit` bytes fail with the
    // "larger than request limit" error.
    Result<std::string, HttpError> read_to_string(std::size_t limit);

  private:
    int status_;
    std::string url_;
    HeaderList headers_;
    std::unique_ptr<BodyReader> body_;
};

}  // namespace vaskor::cli
