/*
 * Reads decimal numbers by first checking the text against a strict grammar and only then
 * converting it with std::from_chars. While checking, check_shape records the sign, whether any
 * digit is non-zero, and the power of ten of the leading digit. When from_chars reports a value
 * out of range, these tell too large (infinity) from too small (zero). Every count goes through
 * clamp_add, so huge exponents or long runs of zeros cannot overflow.
 */
#include "decimal_number.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace vaskor {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

struct DecimalShape {
    bool negative = false;
    bool nonzero_mantissa = false;
    // Power of ten of the leading non-zero digit, clamped far beyond what a double holds.
    long long magnitude = 0;
};

// Far beyond any power of ten a double reaches, yet small enough that adding two clamped values
// cannot overflow a long long.
constexpr long long kClamp = 1'000'000'000LL;

long long clamp_add(long long a, long long b) {
    const long long sum = a + b;
    return sum > kClamp ? kClamp : (sum < -kClamp ? -kClamp : sum);
}

// Checks the grammar and records what is needed to tell overflow from underflow.
std::optional<DecimalShape> check_shape(std::string_view text) {
    DecimalShape shape;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        shape.negative = text[i] == '-';
        ++i;
    }
    std::size_t digits = 0;
    long long integer_digits_after_lead = -1;  // digits from the first non-zero one to the point
    long long leading_fraction_zeros = 0;
    while (i < text.size() && is_digit(text[i])) {
        // Leading integer zeros are skipped. From the first non-zero digit on, every digit adds
        // one to a count that starts at -1, so "5" gives 0 and "123" gives 2.
        if (text[i] != '0' || shape.nonzero_mantissa) {
            shape.nonzero_mantissa = true;
            integer_digits_after_lead = clamp_add(integer_digits_after_lead, 1);
        }
        ++digits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            // Zeros after the point are counted only while every digit so far has been zero.
            if (!shape.nonzero_mantissa) {
                if (text[i] == '0') {
                    leading_fraction_zeros = clamp_add(leading_fraction_zeros, 1);
                } else {
                    shape.nonzero_mantissa = true;
                }
            }
            ++digits;
            ++i;
        }
    }
    // A lone sign or point, or a text such as ".e5", has no digit and is refused.
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative_exponent = text[i] == '-';
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) {
            // Multiplies and then adds with clamping, so an exponent thousands of digits long
            // stays at kClamp.
            exponent = clamp_add(exponent * 10 > kClamp ? kClamp : exponent * 10, text[i] - '0');
            ++i;
        }
        // An 'e' with no exponent digits after it, as in "1e" or "1e+", is refused.
        if (i == start) return std::nullopt;
        if (negative_exponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    // Example: "0.00123e2" has two leading fraction zeros, so lead is -3 and magnitude -1;
    // "123e-5" gives lead 2 and magnitude -3.
    const long long lead =
        integer_digits_after_lead >= 0 ? integer_digits_after_lead : -(leading_fraction_zeros + 1);
    shape.magnitude = clamp_add(lead, exponent);
    return shape;
}

}  // namespace

std::optional<double> read_decimal_number(std::string_view text) {
    const auto shape = check_shape(text);
    if (!shape) return std::nullopt;
    // from_chars takes no '+' sign.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc{} && end == digits.data() + digits.size()) return value;
    // An out-of-range result with a non-zero digit is overflow when the leading power is positive
    // and underflow otherwise; the sign carries over to infinity or zero.
    if (error == std::errc::result_out_of_range && shape->nonzero_mantissa) {
        const double limit = shape->magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return shape->negative ? -limit : limit;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> read_unsigned_64(std::string_view text) {
    // Requiring a leading digit refuses empty text and any sign; from_chars then refuses values
    // above 2^64-1 with an error.
    if (text.empty() || !is_digit(text.front())) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace vaskor
