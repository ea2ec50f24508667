/*
 * Percent-encodes text byte by byte and decodes escapes. The form decoder turns "+" into a space
 * first, and keeps the text undecoded when the decoded bytes are not UTF-8.
 */
#include "auth/percent_codec.hpp"

#include <algorithm>

#include "auth/utf8.hpp"

namespace vaskor::auth {

namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

// Keeps only the unreserved characters; every other byte becomes %XX in upper-case hex, so a space
// becomes "%20" and "é" (C3 A9) becomes "%C3%A9".
std::string percent_encode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0x0F]);
        }
    }
    return out;
}

// Decodes hex digits of either case; a '%' not followed by two hex digits is copied as it stands,
// so "%G1" stays "%G1".
std::string percent_decode_bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            const int high = hex_value(bytes[i + 1]);
            const int low = hex_value(bytes[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(bytes[i]);
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string decoded = percent_decode_bytes(text);
    if (!is_utf8(decoded)) return std::nullopt;
    return decoded;
}

// Pluses become spaces before decoding, so an escaped "%2B" survives as a plus. "%E9+x" decodes to
// bytes that are not UTF-8, so "%E9 x" is answered.
std::string decode_form_value(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    if (auto decoded = percent_decode(spaced)) return std::move(*decoded);
    return spaced;
}

}  // namespace vaskor::auth
