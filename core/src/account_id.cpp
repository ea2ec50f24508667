/*
 * Parses an account id by checking length, then characters, then length again, and turns each
 * error into display text.
 */
#include "account_id.hpp"

#include "utf8.hpp"

namespace vaskor {

Result<AccountId, AccountIdError> parse_account_id(std::string_view text) {
    // Too long is checked before any character, so a 9-byte input fails as TooLong even if it
    // holds a letter.
    if (text.size() > AccountId::kLength) {
        return unexpected(AccountIdError{AccountIdError::Kind::TooLong});
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            // position is the byte offset. decode_at reads the whole UTF-8 character there, so a
            // two-byte character is reported as one character, not as a lone byte.
            const auto decoded = utf8::decode_at(text, at);
            return unexpected(
                AccountIdError{AccountIdError::Kind::InvalidCharacter, decoded.character, at});
        }
    }
    // Reached only when every byte is a digit, so a short input with a bad character reports the
    // character.
    if (text.size() != AccountId::kLength) {
        return unexpected(AccountIdError{AccountIdError::Kind::TooShort});
    }
    AccountId id;
    for (std::size_t i = 0; i < AccountId::kLength; ++i) id.digits_[i] = text[i];
    return id;
}

std::string to_string(const AccountIdError& error) {
    switch (error.kind) {
        case AccountIdError::Kind::InvalidCharacter:
            return "Invalid character " + utf8::encode(error.character) + " at position " +
                   std::to_string(error.position);
        case AccountIdError::Kind::TooLong:
            return "AccountId too long, must be 8 digits";
        case AccountIdError::Kind::TooShort:
            // TooShort breaks out to the shared final return.
            break;
    }
    return "AccountId too short, must be 8 digits";
}

}  // namespace vaskor
