#include "auth/utf8.hpp"

#include <fmt/format.h>

namespace vaskor::auth {

std::string Utf8Error::message() const {
    if (error_len) {
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len,
                           valid_up_to);
    }
    return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Whether `second` may follow the lead byte `first` of a 3- or 4-byte form.
bool second_byte_fits(unsigned char first, unsigned char second) {
    switch (first) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return is_continuation(second);
    }
}

std::size_t sequence_width(unsigned char first) {
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) return 2;
    if (first >= 0xE0 && first <= 0xEF) return 3;
    if (first >= 0xF0 && first <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::optional<Utf8Error> check_utf8(std::string_view bytes) {
    std::size_t index = 0;
    const std::size_t size = bytes.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    while (index < size) {
        const unsigned char first = at(index);
        const std::size_t width = sequence_width(first);
        if (width == 1) {
            ++index;
            continue;
        }
        if (width == 0) return Utf8Error{index, 1};
        for (std::size_t k = 1; k < width; ++k) {
            if (index + k >= size) return Utf8Error{index, std::nullopt};
            const unsigned char next = at(index + k);
            const bool fits =
                k == 1 && width > 2 ? second_byte_fits(first, next) : is_continuation(next);
            if (!fits) return Utf8Error{index, k};
        }
        index += width;
    }
    return std::nullopt;
}

}  // namespace vaskor::auth
