/*
 * Turns the decoder's first fault into its message, giving nothing for valid UTF-8 text.
 */
#include "utf8.hpp"

#include "utf8_decoder.hpp"

namespace zarnex {

std::optional<std::string> utf8_error(std::string_view bytes) {
    const auto fault = vaskor::utf8::first_fault(bytes);
    if (!fault) return std::nullopt;
    return vaskor::utf8::fault_message(*fault);
}

}  // namespace zarnex
