#include "utf8.hpp"

#include <cstddef>
#include <cstdint>

#include "decimal.hpp"

namespace zarnex {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

bool is_continuation(unsigned char byte) {
    return in_range(byte, 0x80, 0xBF);
}

std::string invalid(std::size_t length, std::size_t index) {
    return "invalid utf-8 sequence of " + decimal(length) + " bytes from index " + decimal(index);
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        if (first < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 0;
        unsigned char second_low = 0x80;
        unsigned char second_high = 0xBF;
        if (in_range(first, 0xC2, 0xDF)) {
            width = 2;
        } else if (in_range(first, 0xE0, 0xEF)) {
            width = 3;
            if (first == 0xE0) second_low = 0xA0;
            if (first == 0xED) second_high = 0x9F;
        } else if (in_range(first, 0xF0, 0xF4)) {
            width = 4;
            if (first == 0xF0) second_low = 0x90;
            if (first == 0xF4) second_high = 0x8F;
        } else {
            return invalid(1, i);
        }
        for (std::size_t k = 1; k < width; ++k) {
            if (i + k >= size) return "incomplete utf-8 byte sequence from index " + decimal(i);
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            const bool fits =
                k == 1 ? in_range(byte, second_low, second_high) : is_continuation(byte);
            if (!fits) return invalid(k, i);
        }
        i += width;
    }
    return std::nullopt;
}

}  // namespace zarnex
