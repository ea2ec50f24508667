/*
 * Parses, prints and orders semantic versions. parse_semver moves a Parser cursor through the text
 * in a fixed order: major, '.', minor, '.', patch, then an optional '-' pre-release and an
 * optional '+' build. It stops at the first error, with a message that names the part being read.
 * to_string rebuilds the text from the fields. compare_precedence orders two versions by their
 * numbers, then by pre-release identifiers taken one at a time with next_identifier and compared
 * with compare_identifier.
 */
#include "semver.hpp"

#include <algorithm>

namespace vaskor::cli {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string describe(char c) {
    // Control bytes and bytes from 0x7F up are shown by their number instead of as raw characters.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        return "unexpected character " + std::to_string(static_cast<unsigned char>(c)) + " (byte)";
    }
    return std::string("unexpected character '") + c + "'";
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<std::uint64_t, std::string> number(std::string_view part) {
        const std::string what(part);
        if (at_ >= text_.size()) return unexpected("unexpected end of input while parsing " + what);
        if (!is_digit(text_[at_]))
            return unexpected(describe(text_[at_]) + " while parsing " + what);
        // A lone "0" passes, because only a digit after the zero triggers the error; "01" fails.
        if (text_[at_] == '0' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1])) {
            return unexpected("invalid leading zero in " + what);
        }
        std::uint64_t value = 0;
        while (at_ < text_.size() && is_digit(text_[at_])) {
            const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
            // value*10+digit fits only if value <= (UINT64_MAX-digit)/10. Example: with value
            // 1844674407370955161, digit 5 gives 18446744073709551615, while digit 6 makes the
            // bound 1844674407370955160 and fails.
            if (value > (UINT64_MAX - digit) / 10)
                return unexpected("value of " + what + " exceeds u64::MAX");
            value = value * 10 + digit;
            ++at_;
        }
        return value;
    }

    // Expects `c` between the part just read and the next one.
    Result<void, std::string> expect(char c, std::string_view after, std::string_view next) {
        if (at_ >= text_.size()) {
            return unexpected("unexpected end of input while parsing " + std::string(next));
        }
        if (text_[at_] != c) {
            return unexpected(describe(text_[at_]) + " after " + std::string(after));
        }
        ++at_;
        return {};
    }

    // Dot-separated identifiers up to `stop` or the end; numeric pre-release
    // identifiers may not have leading zeros.
    Result<std::string, std::string> identifiers(std::string_view what, bool numeric_rule,
                                                 char stop) {
        const std::size_t start = at_;
        while (true) {
            const std::size_t begin = at_;
            bool all_digits = true;
            while (at_ < text_.size() && is_identifier_char(text_[at_])) {
                all_digits = all_digits && is_digit(text_[at_]);
                ++at_;
            }
            // Example: "1.2.3-" ends here with end of input, while "1.2.3-a..b" or "1.2.3-+x"
            // gives an empty segment.
            if (at_ == begin) {
                if (at_ >= text_.size()) {
                    return unexpected("unexpected end of input while parsing " + std::string(what));
                }
                return unexpected("empty identifier segment in " + std::string(what));
            }
            // Applies only to all-digit pre-release identifiers: "01" fails, but "0" and "0a"
            // pass. Build metadata passes false.
            if (numeric_rule && all_digits && at_ - begin > 1 && text_[begin] == '0') {
                return unexpected("invalid leading zero in " + std::string(what));
            }
            // Pre-release stops at '+' so the build can follow. Build metadata passes '\0', so it
            // runs to the end, and any other character fails on the next check.
            if (at_ >= text_.size() || text_[at_] == stop) break;
            if (text_[at_] != '.') {
                return unexpected(describe(text_[at_]) + " while parsing " + std::string(what));
            }
            ++at_;
        }
        // The text excludes the leading '-' or '+', which the caller skipped before calling.
        return std::string(text_.substr(start, at_ - start));
    }

    bool done() const { return at_ >= text_.size(); }
    // Unchecked, so callers test done() first.
    char peek() const { return text_[at_]; }
    void skip() { ++at_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// The next dot-separated identifier of `rest`, which loses it and its dot.
std::string_view next_identifier(std::string_view& rest) {
    const auto dot = rest.find('.');
    const auto identifier = rest.substr(0, dot);
    // Example: "rc.1" gives "rc" and leaves "1"; "1" gives "1" and leaves an empty view, which
    // ends the caller's loop.
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    return identifier;
}

std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_number = all_digits(a);
    const bool b_number = all_digits(b);
    if (a_number && b_number) {
        // Without leading zeros the longer number is the larger one, at any size.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below an alphanumeric one, so "1" is lower than "alpha".
    if (a_number != b_number)
        return a_number ? std::weak_ordering::less : std::weak_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer, std::string> parse_semver(std::string_view text) {
    if (text.empty()) return unexpected(std::string("empty string, expected a semver version"));
    Parser in(text);
    SemVer version;
    auto major = in.number("major version number");
    if (!major) return unexpected(major.error());
    version.major = *major;
    if (auto dot = in.expect('.', "major version number", "minor version number"); !dot)
        return unexpected(dot.error());
    auto minor = in.number("minor version number");
    if (!minor) return unexpected(minor.error());
    version.minor = *minor;
    if (auto dot = in.expect('.', "minor version number", "patch version number"); !dot)
        return unexpected(dot.error());
    auto patch = in.number("patch version number");
    if (!patch) return unexpected(patch.error());
    version.patch = *patch;
    // A pre-release is only looked for right after patch, and before any build, so "1.2.3+b-c"
    // keeps "b-c" as build metadata.
    if (!in.done() && in.peek() == '-') {
        in.skip();
        auto pre = in.identifiers("pre-release identifier", true, '+');
        if (!pre) return unexpected(pre.error());
        version.pre = std::move(*pre);
    }
    if (!in.done() && in.peek() == '+') {
        in.skip();
        auto build = in.identifiers("build metadata", false, '\0');
        if (!build) return unexpected(build.error());
        version.build = std::move(*build);
    }
    // Trailing text such as a space in "1.2.3 " is refused here.
    if (!in.done()) {
        return unexpected(describe(in.peek()) + " after patch version number");
    }
    return version;
}

std::string to_string(const SemVer& version) {
    std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.patch);
    // Empty parts are left out, so a version parsed from text prints back to the same text.
    if (!version.pre.empty()) out += "-" + version.pre;
    if (!version.build.empty()) out += "+" + version.build;
    return out;
}

std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // When both are empty the result is equal. Example: 1.0.0 against 1.0.0-rc.1 compares true
    // with false, so the release ranks higher.
    if (a.pre.empty() || b.pre.empty()) {
        // The release itself ranks above every pre-release leading up to it.
        return a.pre.empty() <=> b.pre.empty();
    }
    std::string_view rest_a = a.pre;
    std::string_view rest_b = b.pre;
    while (!rest_a.empty() && !rest_b.empty()) {
        if (auto c = compare_identifier(next_identifier(rest_a), next_identifier(rest_b)); c != 0) {
            return c;
        }
    }
    // Example: "alpha" against "alpha.1" leaves only the second list with identifiers, so "alpha"
    // ranks lower.
    return !rest_a.empty() <=> !rest_b.empty();
}

}  // namespace vaskor::cli
