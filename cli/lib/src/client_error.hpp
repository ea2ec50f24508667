#pragma once
// The service client's error and its display texts.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "error_documents.hpp"
#include "http_error.hpp"

namespace vaskor::cli {

class ClientError {
  public:
    // An answer outside 200-299 (other than 401) with a JSON:API error document.
    struct Service {
        JsonApiErrorSerial document;
    };
    // An answer body that could not be read or decoded.
    struct Deserialization {
        std::string url;
        int status = 0;
        std::optional<std::string> body;
        std::string error;  // the reading or decoding error's text
    };
    // The request failed before an answer arrived.
    struct Transport {
        HttpError error;
    };
    // 401 answers ("not logged in") and the download's own failures.
    struct Other {
        std::string text;
    };
    // The snapshot archive cannot be read as tar.
    struct Untar {
        std::string text;
    };
    // An archive entry that would be written outside the target folder.
    struct ExtractError {
        std::string text;
    };
    using Variant = std::variant<Service, Deserialization, Transport, Other, Untar, ExtractError>;

    ClientError(Variant value) : value_(std::move(value)) {}

    const Variant& value() const { return value_; }
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value_);
    }

  private:
    Variant value_;
};

// The display text, e.g. "not logged in", "too many redirects" or
// "Status: 404 Not Found Error: json: ... URL: https://...".
std::string format_client_error(const ClientError& error);

// Error texts shown to the user are cut to this many bytes: a service can put
// megabytes into an error body, which the text quotes whole.
inline constexpr std::size_t kShownErrorLimit = 2000;

// `text` as it is shown: whole when within `limit` bytes, else its first
// `limit` bytes (never splitting a UTF-8 character), "…" and the whole
// text's length, e.g. "Status: 500 … (9000000 bytes in all)".
std::string shown_error_text(std::string text, std::size_t limit = kShownErrorLimit);

}  // namespace vaskor::cli
