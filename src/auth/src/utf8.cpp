/*
 * Reports where UTF-8 first fails: nullopt for valid bytes, otherwise the length of the valid
 * prefix and of the bad sequence, which message() turns into text.
 */
#include "auth/utf8.hpp"

#include "utf8_decoder.hpp"

namespace vaskor::auth {

std::string Utf8Error::message() const {
    return utf8::fault_message(utf8::Fault{valid_up_to, error_len});
}

std::optional<Utf8Error> check_utf8(std::string_view bytes) {
    const auto fault = utf8::first_fault(bytes);
    if (!fault) return std::nullopt;
    return Utf8Error{fault->valid_up_to, fault->error_len};
}

}  // namespace vaskor::auth
