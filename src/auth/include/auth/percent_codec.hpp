#pragma once
// Percent-encoding as used by the sign-in URLs and the callback's form body.

#include <optional>
#include <string>
#include <string_view>

namespace vaskor::auth {

// Copies the unreserved bytes (A-Z, a-z, 0-9, '-', '.', '_', '~'); every other
// byte becomes '%' and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

// Turns each '%' followed by two hexadecimal digits into the byte they denote;
// any other '%' is copied unchanged.
std::string percent_decode_bytes(std::string_view bytes);

// percent_decode_bytes, answering no value when the decoded bytes (or the
// input itself) are not UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

// A form field's key or value: '+' becomes a space, then percent_decode; when
// the decoded bytes are not UTF-8 the text is answered with only the '+'
// replaced.
std::string decode_form_value(std::string_view text);

}  // namespace vaskor::auth
