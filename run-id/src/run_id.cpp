/*
 * Parses and prints run identifiers in three forms chosen by prefix: "vkr_" with Crockford
 * base-32, "vkr-" with 16 hex digits, and "sir-" with 8 lower-case base-36 digits added to
 * RunId::kSpotRequestBase. parse_run_id dispatches on the prefix and wraps failures in a
 * RunIdError carrying a kind and detail fields. format_run_id prints spot-request ids in the
 * "sir-" form and all others as "vkr-" hex, never in Crockford form.
 */
#include "run_id.hpp"

#include "crockford.hpp"
#include "utf8.hpp"

namespace vaskor {

namespace {

constexpr std::string_view kHexPrefix = "vkr-";
constexpr std::string_view kCrockfordPrefix = "vkr_";
constexpr std::string_view kSpotPrefix = "sir-";
constexpr std::size_t kSpotDigits = 8;
constexpr std::uint64_t kSpotModulus = 2821109907456ULL;  // 36^8

// Every repeat is removed, so "vkr-vkr-" followed by 16 hex digits parses like a single prefix.
std::string_view strip_repeated(std::string_view text, std::string_view prefix) {
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return text;
}

RunIdError make_error(RunIdError::Kind kind) {
    RunIdError error;
    error.kind = kind;
    return error;
}

RunIdError hex_error(HexError::Kind kind, char32_t character = 0, std::size_t index = 0) {
    auto error = make_error(RunIdError::Kind::Hex);
    error.hex = HexError{kind, character, index};
    return error;
}

// The length includes the prefix; only the 13 characters after it are decoded, so with 20
// characters the last three are not read. Thirteen digits carry 65 bits, so the topmost bit falls
// off in decode_u64.
Result<RunId, RunIdError> parse_crockford(std::string_view text) {
    if (text.size() != 17 && text.size() != 20) {
        auto error = make_error(RunIdError::Kind::Crockford);
        error.crockford = CrockfordError::IncorrectLength;
        return unexpected(std::move(error));
    }
    auto value = crockford::decode_u64(text.substr(kCrockfordPrefix.size(), 13));
    if (!value) {
        auto error = make_error(RunIdError::Kind::Crockford);
        error.crockford = value.error();
        return unexpected(std::move(error));
    }
    return RunId(*value);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Odd length is checked first, so 15 digits report OddLength while 14 report InvalidStringLength.
// The reported index counts from the first digit after the stripped prefixes.
Result<RunId, RunIdError> parse_hex(std::string_view digits) {
    if (digits.size() % 2 != 0) return unexpected(hex_error(HexError::Kind::OddLength));
    if (digits.size() != 16) return unexpected(hex_error(HexError::Kind::InvalidStringLength));
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int digit = hex_digit(digits[i]);
        if (digit < 0) {
            return unexpected(hex_error(HexError::Kind::InvalidHexCharacter,
                                        static_cast<unsigned char>(digits[i]), i));
        }
        // Each digit fills the next 4 bits; "00000000000000ab" gives 171.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return RunId(value);
}

Result<RunId, RunIdError> parse_spot_request(std::string_view digits) {
    if (digits.size() != kSpotDigits) {
        return unexpected(make_error(RunIdError::Kind::SpotRequestLength));
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return unexpected(make_error(RunIdError::Kind::NotLowercaseAlphanumeric));
        }
        // Digits are 0-9 then a-z; the largest, "zzzzzzzz", is 36^8 - 1, far inside 64 bits before
        // the base is added.
        value = value * 36 + digit;
    }
    return RunId(RunId::kSpotRequestBase + value);
}

}  // namespace

// The 4-character minimum equals each prefix's length. The Crockford branch gets the text with its
// prefix, since parse_crockford measures and skips it itself. Anything else fails with
// InvalidPrefix, recording how the text began and naming "vkr_" as the expected form.
Result<RunId, RunIdError> parse_run_id(std::string_view text) {
    if (text.size() >= 4) {
        if (text.starts_with(kCrockfordPrefix)) return parse_crockford(text);
        if (text.starts_with(kHexPrefix)) return parse_hex(strip_repeated(text, kHexPrefix));
        if (text.starts_with(kSpotPrefix)) {
            return parse_spot_request(strip_repeated(text, kSpotPrefix));
        }
    }
    auto error = make_error(RunIdError::Kind::InvalidPrefix);
    error.started_with = utf8::first_characters(text, 6);
    error.expected = std::string(kCrockfordPrefix);
    return unexpected(std::move(error));
}

std::string format_run_id(RunId id) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (id.is_spot_request()) {
        // Only the low 48 bits are kept, then reduced modulo 36^8 so the value fits 8 base-36
        // digits. Digits are written from the right over a '0'-padded buffer; a remainder of 37
        // prints as "sir-00000011".
        std::uint64_t rest = (id.value() & 0xFFFFFFFFFFFFULL) % kSpotModulus;
        std::string text(kSpotPrefix);
        text.resize(kSpotPrefix.size() + kSpotDigits, '0');
        for (std::size_t i = text.size(); i-- > kSpotPrefix.size();) {
            text[i] = kDigits[rest % 36];
            rest /= 36;
        }
        return text;
    }
    std::string text(kHexPrefix);
    // Sixteen lower-case hex digits, most significant first: 171 prints as "vkr-00000000000000ab",
    // which parse_hex reads back.
    for (int shift = 60; shift >= 0; shift -= 4) {
        text.push_back(kDigits[(id.value() >> shift) & 0xF]);
    }
    return text;
}

}  // namespace vaskor
