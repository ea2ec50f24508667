/*
 * Counts the meshes that one MULT group makes. integer reads each parameter as a single 32-bit
 * integer. When N_UPPER is given it alone decides the count; otherwise per-axis spans and skip
 * spans are combined. All arithmetic goes through Capped with a ceiling of limit + 1, so any
 * larger count is returned as limit + 1 without overflow.
 */
#include "mult_copies.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "parse_i32.hpp"

namespace zarnex {
namespace {

// The one integer value of a parameter, or none when it is not given.
Result<std::optional<std::int32_t>, FdsParseError> integer(const Parameters& parameters,
                                                           const std::string& name,
                                                           Position group_position) {
    const auto found = parameters.find(name);
    if (found == parameters.end()) return std::optional<std::int32_t>{};
    // Kinds are checked before the count, so a non-number is reported at its own position even
    // when there are too many values.
    for (const auto& token : found->second) {
        if (token.kind != TokenKind::Number) {
            return FdsParseError::analysis("ERROR: invalid token for " + name, token.position);
        }
    }
    if (found->second.size() != 1) {
        return FdsParseError::analysis("incorrect number of " + name + " parameters",
                                       group_position);
    }
    const auto& token = found->second.front();
    auto value = parse_i32(token.text);
    if (!value) return FdsParseError::analysis(value.error(), token.position);
    return std::optional<std::int32_t>{value.value()};
}

// The whole numbers from lower to upper; none when upper is below lower.
struct Span {
    std::int64_t lower = 0;
    std::int64_t upper = -1;
    // The 64-bit bounds keep the difference of two 32-bit values from overflowing; lower -2, upper
    // 3 gives 6.
    std::uint64_t size() const { return upper < lower ? 0 : std::uint64_t(upper - lower + 1); }
    Span within(const Span& other) const {
        // The result can be empty: {0,4} within {6,8} gives {6,4}, size 0.
        return {std::max(lower, other.lower), std::min(upper, other.upper)};
    }
};

// Products and sums that stop at `ceiling`, so that no count overflows.
class Capped {
  public:
    explicit Capped(std::uint64_t ceiling) : ceiling_(ceiling) {}
    std::uint64_t product(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
        return times(times(a, b), c);
    }
    std::uint64_t sum(std::uint64_t a, std::uint64_t b) const { return std::min(ceiling_, a + b); }

  private:
    std::uint64_t times(std::uint64_t a, std::uint64_t b) const {
        // Returning early on zero avoids the division by b below and keeps any empty axis at zero
        // even when the other factor is capped.
        if (a == 0 || b == 0) return 0;
        a = std::min(a, ceiling_);
        b = std::min(b, ceiling_);
        // Comparing a with ceiling / b finds a product above the ceiling without computing it;
        // with ceiling 100001, 1000 × 1000 gives 1000 > 100 and returns the ceiling.
        return a > ceiling_ / b ? ceiling_ : std::min(ceiling_, a * b);
    }
    std::uint64_t ceiling_;
};

}  // namespace

Result<std::uint64_t, FdsParseError> count_mult_copies(const Parameters& mult,
                                                       Position group_position,
                                                       std::uint64_t limit) {
    // A ceiling one above the limit keeps a count over the limit distinct from one that equals it.
    const Capped capped(limit + 1);
    const auto read = [&](const char* prefix, const char* bound,
                          std::optional<std::int32_t>& value) -> std::optional<FdsParseError> {
        auto found = integer(mult, std::string(prefix) + bound, group_position);
        if (!found) return found.error();
        value = found.value();
        return std::nullopt;
    };

    std::optional<std::int32_t> n_lower;
    std::optional<std::int32_t> n_upper;
    if (auto error = read("N", "_LOWER", n_lower)) return *error;
    if (auto error = read("N", "_UPPER", n_upper)) return *error;
    // N_LOWER defaults to 0, and N_LOWER 3 with N_UPPER 7 gives 5. The I, J and K parameters are
    // then never read, so their errors go unreported.
    if (n_upper) return std::min(limit + 1, Span{n_lower.value_or(0), *n_upper}.size());

    // Along each axis: the copies' span and the part of it that is skipped.
    Span spans[3];
    Span skipped[3];
    const char* axes[] = {"I", "J", "K"};
    for (int axis = 0; axis < 3; ++axis) {
        std::optional<std::int32_t> lower;
        std::optional<std::int32_t> upper;
        std::optional<std::int32_t> skip_lower;
        std::optional<std::int32_t> skip_upper;
        if (auto error = read(axes[axis], "_LOWER", lower)) return *error;
        if (auto error = read(axes[axis], "_UPPER", upper)) return *error;
        if (auto error = read(axes[axis], "_LOWER_SKIP", skip_lower)) return *error;
        if (auto error = read(axes[axis], "_UPPER_SKIP", skip_upper)) return *error;
        // Missing bounds are 0, so an axis with neither bound spans {0,0}, one copy.
        spans[axis] = {lower.value_or(0), upper.value_or(0)};
        if (skip_lower && skip_upper) {
            // Without both skip bounds the default {0,-1} stays, size 0. Clipping to the span
            // keeps si ≤ i, so i - si cannot wrap around.
            skipped[axis] = spans[axis].within({*skip_lower, *skip_upper});
        }
    }
    // The copies left: those outside the I skip, those inside it but outside
    // the J skip, and those inside both but outside the K skip.
    const std::uint64_t i = spans[0].size(), j = spans[1].size(), k = spans[2].size();
    const std::uint64_t si = skipped[0].size(), sj = skipped[1].size(), sk = skipped[2].size();
    return capped.sum(capped.sum(capped.product(i - si, j, k), capped.product(si, j - sj, k)),
                      capped.product(si, sj, k - sk));
}

}  // namespace zarnex
