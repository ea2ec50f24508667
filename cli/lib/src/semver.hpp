#pragma once
// Semantic versions (SemVer 2.0): MAJOR.MINOR.PATCH[-PRE][+BUILD].

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor::cli {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // dot-separated pre-release identifiers, without "-"
    std::string build;  // dot-separated build metadata, without "+"

    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Strict: three numbers without leading zeros, no surrounding spaces;
// "6.8" fails with "unexpected end of input while parsing patch version number".
Result<SemVer, std::string> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

}  // namespace vaskor::cli
