/*
 * Encodes code points as UTF-8 and copies a prefix of text re-encoded character by character,
 * using decode_at for the reading side.
 */
#include "utf8.hpp"

namespace vaskor::utf8 {

void append(std::string& out, char32_t character) {
    // Values that no UTF-8 form may carry are swapped for U+FFFD before encoding.
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        character = kReplacement;
    }
    auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (character < 0x80) {
        put(character);
    } else if (character < 0x800) {
        put(0xC0 | (character >> 6));
        put(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        put(0xE0 | (character >> 12));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    } else {
        put(0xF0 | (character >> 18));
        put(0x80 | ((character >> 12) & 0x3F));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    }
}

std::string encode(char32_t character) {
    std::string out;
    append(out, character);
    return out;
}

std::string first_characters(std::string_view text, std::size_t count) {
    std::string out;
    // count counts characters, not bytes. A malformed byte decodes as U+FFFD with length 1, so
    // each pass advances, and the loop ends at count zero or at the end of text.
    for (std::size_t at = 0; at < text.size() && count > 0; --count) {
        const auto decoded = decode_at(text, at);
        append(out, decoded.character);
        at += decoded.length;
    }
    return out;
}

}  // namespace vaskor::utf8
