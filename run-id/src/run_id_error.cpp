#include "run_id_error.hpp"

#include <cstdio>

#include "utf8.hpp"

namespace vaskor {

namespace {

// Characters written with a \u{...} escape in a character literal: control
// characters, separators other than the space, and invisible format marks.
bool prints_as_itself(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    switch (c) {
        case 0xA0:
        case 0xAD:
        case 0x1680:
        case 0x180E:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return false;
        default:
            break;
    }
    if (c >= 0x2000 && c <= 0x200F) return false;  // spaces, zero-width marks
    if (c >= 0x2028 && c <= 0x202E) return false;  // line/paragraph separators, bidi
    if (c >= 0x2060 && c <= 0x206F) return false;  // invisible operators, bidi
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use
    if (c >= 0xFFF0 && c <= 0xFFF8) return false;
    // Masking with 0xFFFE looks only at bits 1 to 15, so this matches any value whose low 16 bits
    // are FFFE or FFFF, in every plane.
    if ((c & 0xFFFE) == 0xFFFE) return false;  // non-characters
    if (c > 0x10FFFF) return false;
    return true;
}

}  // namespace

std::string char_literal(char32_t character) {
    std::string out = "'";
    switch (character) {
        case U'\0':
            out += "\\0";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\'':
            out += "\\'";
            break;
        case U'\\':
            out += "\\\\";
            break;
        default:
            // 0xC3 passes every test and is appended as its two UTF-8 bytes, while 0xA0 and 0xAD
            // are caught by the switch and escaped.
            if (prints_as_itself(character)) {
                utf8::append(out, character);
            } else {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(character));
                out += buffer;
            }
    }
    out += '\'';
    return out;
}

// The index counts only the digits after the prefix, so in "vkr-00000000000000g0" the 'g' is
// reported at position 14.
std::string to_string(const HexError& error) {
    switch (error.kind) {
        case HexError::Kind::InvalidHexCharacter:
            return "Invalid character " + char_literal(error.character) + " at position " +
                   std::to_string(error.index);
        case HexError::Kind::OddLength:
            return "Odd number of digits";
        case HexError::Kind::InvalidStringLength:
            // Breaking out of the switch and returning after it gives every control path a return,
            // including a kind value outside the enum.
            break;
    }
    return "Invalid string length";
}

std::string to_string(CrockfordError error) {
    // Any value other than InvalidCharacter reads as the length text; the capital letter and the
    // final period differ from the ULID texts, and the tests check both exactly.
    return error == CrockfordError::InvalidCharacter ? "Invalid character." : "Incorrect length.";
}

std::string to_string(UlidError error) {
    return error == UlidError::InvalidCharacter ? "invalid character" : "invalid length";
}

std::string to_string(const RunIdError& error) {
    switch (error.kind) {
        case RunIdError::Kind::InvalidPrefix:
            // For "run-123456" this gives "Invalid prefix, started with run-12..., expected vkr_".
            return "Invalid prefix, started with " + error.started_with + "..., expected " +
                   error.expected;
        case RunIdError::Kind::Hex:
            return to_string(error.hex);
        case RunIdError::Kind::NotLowercaseAlphanumeric:
            return "NotLowercaseAlphanumeric";
        case RunIdError::Kind::Crockford:
            return to_string(error.crockford);
        case RunIdError::Kind::Ulid:
            return to_string(error.ulid);
        case RunIdError::Kind::SpotRequestLength:
            // Falls through to the shared return below, which also covers kind values outside the
            // enum.
            break;
    }
    return "there should be 8 ASCII bytes in a spot request id";
}

std::string format_run_id_error(const RunIdError& error) {
    return to_string(error);
}

}  // namespace vaskor
