/*
 * Names the build's operating system and processor, and fills an endpoint URL template with them
 * and the running version. fill_endpoint copies the text between each "{{" and replaces each known
 * placeholder with its percent-encoded value; any other "{{" throws. An unknown processor stops
 * the build.
 */
#include "updater/endpoint.hpp"

#include <array>
#include <utility>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

// Keeps only the unreserved URL characters and writes each other byte as %XX in upper-case
// hexadecimal, e.g. "1.0.0+b" becomes "1.0.0%2Bb".
std::string percent_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string_view build_target() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

std::string_view build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i686";
#elif defined(__arm__)
    return "armv7";
#else
#error "unknown processor architecture for the updater"
#endif
}

std::string fill_endpoint(std::string_view url_template, std::string_view target,
                          std::string_view arch, std::string_view current_version) {
    const std::array<std::pair<std::string_view, std::string_view>, 3> values{{
        {"{{target}}", target},
        {"{{arch}}", arch},
        {"{{current_version}}", current_version},
    }};
    std::string url;
    std::string_view rest = url_template;
    while (!rest.empty()) {
        const auto open = rest.find("{{");
        // When no "{{" is left, find answers npos, so substr copies the whole remainder before the
        // loop ends.
        url += rest.substr(0, open);
        if (open == std::string_view::npos) break;
        rest.remove_prefix(open);
        bool replaced = false;
        for (const auto& [name, value] : values) {
            if (rest.starts_with(name)) {
                url += percent_encode(value);
                rest.remove_prefix(name.size());
                replaced = true;
                break;
            }
        }
        // Reached by a name that is not one of the three, and by a lone "{{" at the end; the
        // message holds the template, not the partly filled URL.
        if (!replaced) {
            throw UpdateError("unknown placeholder in the update endpoint " +
                              std::string(url_template));
        }
    }
    return url;
}

}  // namespace vaskor::updater
