/*
 * Looks up answer headers without regard to case and drains a body into one string under a size
 * cap.
 */
#include "http_response.hpp"

#include <algorithm>
#include <cctype>

namespace vaskor::cli {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

Result<std::string, HttpError> HttpResponse::read_to_string(std::size_t limit) {
    std::string text;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        auto got = body_->read(chunk);
        if (!got) return unexpected(std::move(got).error());
        if (*got == 0) return text;
        // Checked before appending, so text never grows past limit: with limit 10, a body of
        // exactly 10 bytes is returned and one of 11 fails.
        if (text.size() + *got > limit) return unexpected(HttpError::body_too_large(limit));
        text.append(chunk.data(), *got);
    }
}

}  // namespace vaskor::cli
