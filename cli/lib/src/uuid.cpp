/*
 * Parses UUID text in several accepted forms into 16 bytes, writes bytes back as lower-case
 * hyphenated text, and makes random UUIDs through libuuid. parse_uuid first strips a "urn:uuid:"
 * prefix or a pair of braces, keeping how many characters it removed, then chooses the plain or
 * hyphenated digit form by length alone. parse_digits packs two hex digits into each byte, and
 * reports a bad character at its position in the whole input, counted from 1. to_string does the
 * reverse, putting a hyphen before bytes 4, 6, 8 and 10.
 */
#include "uuid.hpp"

#include <uuid/uuid.h>

namespace vaskor::cli {

namespace {

// Returns -1 for anything that is not a hex digit, so the caller can report that character.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `at` counts from 1 over the whole text.
std::string invalid_character(char found, std::size_t at) {
    return "invalid character: expected [0-9a-fA-F-] in a UUID, found `" + std::string(1, found) +
           "` at " + std::to_string(at);
}

// 32 hex digits, optionally with hyphens after digits 8, 12, 16 and 20.
Result<Uuid, std::string> parse_digits(std::string_view text, std::size_t offset, bool hyphenated) {
    Uuid uuid;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In the 36-character 8-4-4-4-12 form the hyphens sit at indexes 8, 13, 18 and 23, and
        // nowhere else; a hyphen at any other index is reported as an invalid character.
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (c != '-') return unexpected(invalid_character(c, offset + i + 1));
            continue;
        }
        const int value = hex_value(c);
        if (value < 0) return unexpected(invalid_character(c, offset + i + 1));
        // Byte digit/2 takes two digits in turn, starting from zero: for "ab" it becomes 0*16+10 =
        // 10, then 10*16+11 = 171. The caller's length check gives exactly 32 digits, so the index
        // stays within 0..15.
        uuid.bytes[digit / 2] = static_cast<std::uint8_t>(uuid.bytes[digit / 2] * 16 + value);
        ++digit;
    }
    return uuid;
}

}  // namespace

Result<Uuid, std::string> parse_uuid(std::string_view text) {
    constexpr std::string_view kUrn = "urn:uuid:";
    std::size_t offset = 0;
    // 45 is 9 prefix characters plus 36, and 38 is 36 plus two braces, so only the hyphenated form
    // is accepted inside either. The offset makes a bad first character after "urn:uuid:" report
    // position 10.
    if (text.size() == 45 && text.starts_with(kUrn)) {
        offset = kUrn.size();
        text.remove_prefix(kUrn.size());
    } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        offset = 1;
        text = text.substr(1, 36);
    }
    // Any other length, including a 45-character text without the prefix, falls through to the
    // length error.
    if (text.size() == 32) return parse_digits(text, offset, false);
    if (text.size() == 36) return parse_digits(text, offset, true);
    return unexpected("invalid length: expected 32 or 36 UUID characters, found " +
                      std::to_string(text.size()));
}

std::string to_string(const Uuid& uuid) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 split the 32 digits into groups of 8, 4, 4, 4 and
        // 12.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[uuid.bytes[i] >> 4];
        out += kDigits[uuid.bytes[i] & 0xF];
    }
    return out;
}

Uuid new_v4_uuid() {
    uuid_t raw;
    // libuuid fills the 16 bytes at random, with the version 4 and variant bits already set.
    uuid_generate_random(raw);
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) uuid.bytes[i] = raw[i];
    return uuid;
}

}  // namespace vaskor::cli
