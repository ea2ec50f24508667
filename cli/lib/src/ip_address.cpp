/*
 * Converts between IpAddress and text through the system's inet_pton and inet_ntop, trying IPv4
 * before IPv6.
 */
#include "ip_address.hpp"

#include <arpa/inet.h>

namespace vaskor::cli {

Result<IpAddress, std::string> parse_ip_address(std::string_view text) {
    // inet_pton needs a terminated string; an embedded NUL is no address.
    const std::string terminated(text);
    if (terminated.find('\0') == std::string::npos) {
        IpAddress address;
        // An IPv4 parse writes only the first 4 bytes; the others stay zero from bytes{}, so two
        // equal IPv4 addresses compare equal.
        if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) {
            address.family = IpAddress::Family::V4;
            return address;
        }
        if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) {
            address.family = IpAddress::Family::V6;
            return address;
        }
    }
    return unexpected(std::string("invalid IP address syntax"));
}

std::string to_string(const IpAddress& address) {
    // Sized for the longest IPv6 text and zeroed, so a failed inet_ntop yields an empty string.
    char buffer[INET6_ADDRSTRLEN] = {};
    const int family = address.family == IpAddress::Family::V4 ? AF_INET : AF_INET6;
    inet_ntop(family, address.bytes.data(), buffer, sizeof buffer);
    return buffer;
}

}  // namespace vaskor::cli
