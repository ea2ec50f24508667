/*
 * Checks byte text for ASCII or valid UTF-8, and trims Unicode white space from both ends by
 * decoding code points with the utf8 helpers. Trimming walks forward from the start, then backward
 * from the end, stepping over continuation bytes to reach each character's lead byte.
 */
#include "utf8_text.hpp"

#include <cstdint>
#include <cstring>

#include "utf8_decoder.hpp"

namespace vaskor {
namespace {

// Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character.
bool is_continuation(unsigned char c) {
    return (c & 0xC0U) == 0x80U;
}

bool is_ascii_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_white_space_code_point(std::uint32_t cp) {
    if (cp < 0x80) {
        return is_ascii_space(static_cast<unsigned char>(cp));
    }
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_ascii(std::string_view bytes) {
    std::size_t i = 0;
    // Eight bytes are tested at once: a byte with its top bit set makes the AND with the high-bit
    // mask non-zero; memcpy avoids an unaligned read, and the loop below checks the remaining
    // bytes.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < bytes.size(); ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0x80U) != 0) return false;
    }
    return true;
}

bool is_valid_utf8(std::string_view bytes) {
    return utf8::is_valid(bytes);
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto decoded = utf8::decode_at(text, begin);
        if (!is_white_space_code_point(decoded.character)) break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t lead = end - 1;
        while (lead > begin && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
        const auto decoded = utf8::decode_at(text, lead);
        // A decoded length that does not end exactly at end means the bytes were not one whole
        // character, so trimming stops there.
        if (decoded.length != end - lead || !is_white_space_code_point(decoded.character)) break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vaskor
