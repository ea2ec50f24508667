/*
 * Converts between a 128-bit Ulid and 26 Crockford base-32 characters, five bits per character,
 * carrying bits between the high and low words.
 */
#include "ulid.hpp"

#include "crockford.hpp"

namespace vaskor {

Result<Ulid, UlidError> decode_ulid(std::string_view text) {
    if (text.size() != kUlidLength) return unexpected(UlidError::InvalidLength);
    Ulid ulid;
    for (const char c : text) {
        const auto digit = crockford::digit_value(c, false);
        if (!digit) return unexpected(UlidError::InvalidCharacter);
        // 26 × 5 = 130 bits are shifted in, so the first character's top two bits fall off the
        // high word.
        ulid.high = (ulid.high << 5) | (ulid.low >> 59);
        ulid.low = (ulid.low << 5) | *digit;
    }
    return ulid;
}

std::string encode_ulid(Ulid ulid) {
    std::string text(kUlidLength, '0');
    // The text is filled from the last character back. The first character receives only the 3
    // bits that remain, so it is at most '7'.
    for (std::size_t i = kUlidLength; i-- > 0;) {
        text[i] = crockford::kAlphabet[ulid.low & 0x1F];
        ulid.low = (ulid.low >> 5) | (ulid.high << 59);
        ulid.high >>= 5;
    }
    return text;
}

}  // namespace vaskor
