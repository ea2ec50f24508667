/*
 * Turns an error kind and its detail into the display text that HttpError keeps. The public
 * constructor runs the detail through text_of, and the tagged private constructor stores a
 * finished text unchanged. told puts a plain sentence in front of the kind's text. Only the text
 * is stored, so text() never rebuilds anything.
 */
#include "http_error.hpp"

#include <fmt/format.h>

namespace vaskor::cli {
namespace {

// Most kinds put a short label before the detail. HostNotFound, ConnectionFailed,
// TooManyRedirects, RedirectFailed, InvalidProxyUrl, TlsRequired and BodyStalled drop the detail,
// while Decompression and Tls show the detail alone.
std::string text_of(HttpError::Kind kind, const std::string& detail) {
    using K = HttpError::Kind;
    switch (kind) {
        case K::Io:
            return "io: " + detail;
        case K::HostNotFound:
            return "host not found";
        case K::ConnectionFailed:
            return "connection failed";
        case K::TooManyRedirects:
            return "too many redirects";
        case K::RedirectFailed:
            return "redirect failed";
        case K::BadUri:
            return "bad uri: " + detail;
        case K::Http:
            return "http: " + detail;
        case K::Protocol:
            return "protocol: " + detail;
        case K::Timeout:
            return "timeout: " + detail;
        case K::BodyTooLarge:
            return "the response body is larger than request limit: " + detail;
        case K::HeaderTooBig:
            return "response header is too big: " + detail;
        case K::Decompression:
            return detail;
        case K::Json:
            return "json: " + detail;
        case K::InvalidProxyUrl:
            return "invalid proxy url";
        case K::ConnectProxyFailed:
            return "CONNECT proxy failed: " + detail;
        case K::HttpsOnly:
            return "configured for https only: " + detail;
        case K::TlsRequired:
            return "TLS required, but transport is unsecured";
        case K::BodyStalled:
            return "body data reading stalled";
        case K::Pem:
            return "PEM: " + detail;
        case K::Tls:
            return detail;
        case K::Other:
            return "other: " + detail;
    }
    // Reached only for a value outside the listed kinds, such as one made by a cast.
    return "other: " + detail;
}

}  // namespace

HttpError::HttpError(Kind kind, std::string detail) : kind_(kind), text_(text_of(kind, detail)) {}

HttpError::HttpError(Kind kind, std::string text, int) : kind_(kind), text_(std::move(text)) {}

HttpError HttpError::told(Kind kind, std::string_view what_happened, const std::string& detail) {
    // Example: what_happened "the download failed" with Kind::Timeout and detail "connect" gives
    // "the download failed (timeout: connect)".
    return HttpError(kind, fmt::format("{} ({})", what_happened, text_of(kind, detail)), 0);
}

HttpError HttpError::body_too_large(std::uint64_t limit) {
    return HttpError(Kind::BodyTooLarge, std::to_string(limit));
}

HttpError HttpError::header_too_big(std::uint64_t size, std::uint64_t limit) {
    // Built with the tagged constructor so the prefix appears once: size 70000 and limit 65536
    // give "response header is too big: 70000 > 65536".
    return HttpError(Kind::HeaderTooBig,
                     fmt::format("response header is too big: {} > {}", size, limit), 0);
}

}  // namespace vaskor::cli
