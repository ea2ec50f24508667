#pragma once
// The parse error shared by run ids and snapshot ids, with its parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vaskor {

struct HexError {
    enum class Kind : std::uint8_t { InvalidHexCharacter, OddLength, InvalidStringLength };
    Kind kind = Kind::InvalidStringLength;
    // InvalidHexCharacter only: the offending byte read as a character
    // (U+0000 to U+00FF) and its index among the digits.
    char32_t character = 0;
    std::size_t index = 0;

    friend bool operator==(const HexError&, const HexError&) = default;
};

enum class CrockfordError : std::uint8_t { InvalidCharacter, IncorrectLength };

enum class UlidError : std::uint8_t { InvalidLength, InvalidCharacter };

struct RunIdError {
    enum class Kind : std::uint8_t {
        InvalidPrefix,
        Hex,
        NotLowercaseAlphanumeric,
        Crockford,
        Ulid,
        // A spot-request id whose digits are not exactly 8 bytes.
        SpotRequestLength,
    };
    Kind kind = Kind::InvalidPrefix;
    // InvalidPrefix: the first 6 characters of the text and the expected
    // prefix ("vkr_" or "snap_").
    std::string started_with;
    std::string expected;
    HexError hex;                                                // Hex
    CrockfordError crockford = CrockfordError::IncorrectLength;  // Crockford
    UlidError ulid = UlidError::InvalidLength;                   // Ulid

    friend bool operator==(const RunIdError&, const RunIdError&) = default;
};

// Display texts.
std::string to_string(const HexError& error);
std::string to_string(CrockfordError error);
std::string to_string(UlidError error);
std::string to_string(const RunIdError& error);
// The display of a RunIdError (same as to_string).
std::string format_run_id_error(const RunIdError& error);

// A character written as a character literal between single quotes, with
// backslash escapes for the quote, the backslash and characters that do not
// print (e.g. 'g', '\'', '\n', '\u{85}').
std::string char_literal(char32_t character);

}  // namespace vaskor
