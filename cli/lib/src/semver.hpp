#pragma once
// Semantic versions (SemVer 2.0): MAJOR.MINOR.PATCH[-PRE][+BUILD].

#include <compare>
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

// Precedence: major, minor and patch numerically; a pre-release is lower than
// its release; pre-release identifiers compare numerically when both are
// numbers, otherwise as ASCII text, a number lower than text; with an equal
// prefix the shorter list is lower. Build metadata is ignored, so versions
// that differ only in it are equivalent (while `==` still tells them apart).
// Expects identifiers as parse_semver accepts them (no leading zeros).
std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace vaskor::cli
