/*
 * Formats an OS error code as its generic message followed by "(os error N)".
 */
#include "auth/os_error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace vaskor::auth {

std::string os_error_text(int code) {
    return fmt::format("{} (os error {})", std::generic_category().message(code), code);
}

}  // namespace vaskor::auth
