/*
 * Parses and orders semantic versions: MAJOR.MINOR.PATCH with optional "-" pre-release and "+"
 * build identifiers, each dot-separated. parse cuts off the build part at the first '+', then the
 * pre-release at the first '-' of what remains, then needs exactly three numeric core parts.
 * Ordering compares the core numbers, then the pre-release identifiers; build identifiers are kept
 * for to_string but play no part in operator<=>.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <charconv>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// A numeric identifier: digits only, no leading zero unless it is "0".
bool parse_number(std::string_view s, std::uint64_t& out) {
    // "01" and "" are refused, "0" passes; from_chars fails on values past the uint64 range, such
    // as "18446744073709551616".
    if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Empty parts are kept, so "1..2" gives "1", "" and "2" and the empty one is refused later.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto pos = s.find(sep);
        parts.push_back(s.substr(0, pos));
        if (pos == std::string_view::npos) return parts;
        s.remove_prefix(pos + 1);
    }
}

// numeric_rule refuses leading zeros in all-digit identifiers: pre-release "alpha.01" fails, build
// "001" passes.
bool parse_identifiers(std::string_view s, bool numeric_rule, std::vector<std::string>& out) {
    for (auto part : split(s, '.')) {
        if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char))
            return false;
        if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
        out.emplace_back(part);
    }
    return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) {
        // No leading zeros, so the longer text is the larger number.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // All-digit identifiers sort before ones with letters or '-': "1" < "alpha".
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    // Other identifiers compare by byte value, so "Beta" < "alpha".
    return a.compare(b) <=> 0;
}

}  // namespace

Version Version::parse(std::string_view text) {
    const auto fail = [&] { return UpdateError("invalid version \"" + std::string(text) + "\""); };
    Version v;
    std::string_view rest = text;
    // '+' is cut first because build identifiers may contain '-', as in "1.0.0+build-5".
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        if (!parse_identifiers(rest.substr(plus + 1), false, v.build_)) throw fail();
        rest = rest.substr(0, plus);
    }
    // Only the first '-' splits, so "1.0.0-rc-1" has the single pre-release identifier "rc-1".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        if (!parse_identifiers(rest.substr(dash + 1), true, v.prerelease_)) throw fail();
        rest = rest.substr(0, dash);
    }
    const auto core = split(rest, '.');
    if (core.size() != 3 || !parse_number(core[0], v.major_) || !parse_number(core[1], v.minor_) ||
        !parse_number(core[2], v.patch_)) {
        throw fail();
    }
    return v;
}

std::string Version::to_string() const {
    std::string s =
        std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(patch_);
    for (std::size_t i = 0; i < prerelease_.size(); ++i) s += (i == 0 ? "-" : ".") + prerelease_[i];
    for (std::size_t i = 0; i < build_.size(); ++i) s += (i == 0 ? "+" : ".") + build_[i];
    return s;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = a.major_ <=> b.major_; c != 0) return c;
    if (auto c = a.minor_ <=> b.minor_; c != 0) return c;
    if (auto c = a.patch_ <=> b.patch_; c != 0) return c;
    // A pre-release sorts before the release it leads up to.
    if (a.prerelease_.empty() != b.prerelease_.empty()) {
        return a.prerelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const auto n = std::min(a.prerelease_.size(), b.prerelease_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto c = compare_identifier(a.prerelease_[i], b.prerelease_[i]); c != 0) return c;
    }
    // When all shared identifiers are equal the longer list is greater: "1.0.0-alpha" <
    // "1.0.0-alpha.1".
    return a.prerelease_.size() <=> b.prerelease_.size();
}

}  // namespace vaskor::updater
