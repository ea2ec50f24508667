/*
 * Turns Crockford base-32 text into numbers: digit_value maps one character to its value, and
 * decode_u64 folds a digit string into a 64-bit word.
 */
#include "crockford.hpp"

namespace vaskor::crockford {

std::optional<std::uint8_t> digit_value(char c, bool aliases) noexcept {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (aliases) {
        if (c == 'O') return 0;
        if (c == 'I' || c == 'L') return 1;
    }
    // The search starts at index 10 because digits are handled above; without aliases "O", "I" and
    // "L" are absent from the alphabet and give nullopt. Example: "z" becomes "Z" at index 31.
    const auto at = kAlphabet.find(c, 10);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(at);
}

Result<std::uint64_t, CrockfordError> decode_u64(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = digit_value(c, true);
        if (!digit) return unexpected(CrockfordError::InvalidCharacter);
        // An empty string yields 0.
        value = (value << 5) + *digit;
    }
    return value;
}

}  // namespace vaskor::crockford
