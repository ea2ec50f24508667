#pragma once
// Errors of the HTTP client, with the display texts the pages see.

#include <cstdint>
#include <string>
#include <string_view>

namespace vaskor::cli {

class HttpError {
  public:
    enum class Kind {
        Io,
        HostNotFound,
        ConnectionFailed,
        TooManyRedirects,
        RedirectFailed,
        BadUri,
        Http,
        Protocol,
        Timeout,
        BodyTooLarge,
        HeaderTooBig,
        Decompression,
        Json,
        InvalidProxyUrl,
        ConnectProxyFailed,
        HttpsOnly,
        TlsRequired,
        BodyStalled,
        Pem,
        Tls,
        Other,
    };

    // `detail` fills the text's placeholder where the kind has one.
    HttpError(Kind kind, std::string detail = {});

    // A failure told as what happened, the kind's text kept after it in
    // parentheses for the technical detail: "the connection to Vaskor was
    // cut before the transfer was complete (io: transfer closed with 1234
    // bytes remaining to read)".
    static HttpError told(Kind kind, std::string_view what_happened, const std::string& detail);

    static HttpError body_too_large(std::uint64_t limit);
    static HttpError header_too_big(std::uint64_t size, std::uint64_t limit);

    Kind kind() const { return kind_; }
    // The display text, e.g. "host not found" or "io: Connection reset by peer".
    const std::string& text() const { return text_; }

  private:
    HttpError(Kind kind, std::string text, int);
    Kind kind_;
    std::string text_;
};

}  // namespace vaskor::cli
