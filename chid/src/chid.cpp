/*
 * Validates a CHID and builds it in place. The length limit is checked before the characters. The
 * first "." or space found is reported with its byte offset, so "room.fds" fails at position 4.
 * to_string turns either error kind into display text.
 */
#include "chid.hpp"

#include "utf8.hpp"

namespace vaskor {

Result<Chid, ChidError> parse_chid(std::string_view text) {
    if (text.size() > Chid::kMaxLength) return unexpected(ChidError{ChidError::Kind::TooLong});
    const auto bad = text.find_first_of(". ");
    if (bad != std::string_view::npos) {
        return unexpected(
            ChidError{ChidError::Kind::InvalidCharacter, static_cast<char32_t>(text[bad]), bad});
    }
    Chid chid;
    text.copy(chid.bytes_.data(), text.size());
    chid.length_ = static_cast<std::uint8_t>(text.size());
    return chid;
}

std::string to_string(const ChidError& error) {
    if (error.kind == ChidError::Kind::TooLong) return "CHID too long";
    return "Invalid character " + utf8::encode(error.character) + " at position " +
           std::to_string(error.position);
}

}  // namespace vaskor
