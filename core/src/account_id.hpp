#pragma once
// An organisation account number: exactly 8 ASCII digits, held inline.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor {

struct AccountIdError;

class AccountId {
  public:
    static constexpr std::size_t kLength = 8;

    // "00000000"; parse_account_id is the way to make any other value.
    constexpr AccountId() noexcept : digits_{'0', '0', '0', '0', '0', '0', '0', '0'} {}

    std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
    std::string to_string() const { return std::string(as_str()); }

    friend bool operator==(const AccountId&, const AccountId&) = default;
    friend auto operator<=>(const AccountId&, const AccountId&) = default;

  private:
    friend Result<AccountId, AccountIdError> parse_account_id(std::string_view text);
    std::array<char, kLength> digits_;
};

struct AccountIdError {
    enum class Kind : std::uint8_t { InvalidCharacter, TooLong, TooShort };
    Kind kind = Kind::TooShort;
    // InvalidCharacter only: the offending character and its byte offset.
    char32_t character = 0;
    std::size_t position = 0;

    friend bool operator==(const AccountIdError&, const AccountIdError&) = default;
};

// The expected-value text a JSON reader names when an account id is not a string.
inline constexpr std::string_view kAccountIdExpecting = "An AccoutId must be 8 digits.";

Result<AccountId, AccountIdError> parse_account_id(std::string_view text);

// Display text of the error.
std::string to_string(const AccountIdError& error);

}  // namespace vaskor
