/*
 * Parses an RFC 3339 date-time with a scanner that keeps a position in the text and reports the
 * first failure as one of a few fixed texts. Fields are read strictly in order, each with a fixed
 * digit count, through a macro that returns the scanner's error early. Ranges are checked only
 * after the whole text is consumed, so a syntax fault is reported before a range fault.
 */
#include "date_time.hpp"

#include <date/date.h>

namespace vaskor::cli {

namespace {

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool done() const { return at_ >= text_.size(); }
    // Precondition: not done(); every caller checks done() first.
    char peek() const { return text_[at_]; }

    // Reads exactly `count` digits.
    Result<int, std::string> digits(std::size_t count) {
        // At most four digits are read, so value stays at or below 9999 and cannot overflow an
        // int.
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (done()) return unexpected(std::string("premature end of input"));
            const char c = text_[at_];
            if (c < '0' || c > '9')
                return unexpected(std::string("input contains invalid characters"));
            value = value * 10 + (c - '0');
            ++at_;
        }
        return value;
    }

    // Consumes one of `accepted`.
    Result<char, std::string> one_of(std::string_view accepted) {
        if (done()) return unexpected(std::string("premature end of input"));
        const char c = text_[at_];
        if (accepted.find(c) == std::string_view::npos) {
            return unexpected(std::string("input contains invalid characters"));
        }
        ++at_;
        return c;
    }

    // No bound check: it is called only after peek has seen a character.
    void skip() { ++at_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Declares both var_result and var in the enclosing scope, so each name can be used once per
// function.
#define VASKOR_TRY(var, expr)                                   \
    auto var##_result = (expr);                                 \
    if (!var##_result) return unexpected(var##_result.error()); \
    auto var = *var##_result

}  // namespace

Result<DateTime, std::string> parse_rfc3339(std::string_view text) {
    using namespace std::chrono;
    Scanner in(text);
    VASKOR_TRY(year, in.digits(4));
    VASKOR_TRY(dash1, in.one_of("-"));
    VASKOR_TRY(month, in.digits(2));
    VASKOR_TRY(dash2, in.one_of("-"));
    VASKOR_TRY(day, in.digits(2));
    VASKOR_TRY(separator, in.one_of("Tt "));
    VASKOR_TRY(hour, in.digits(2));
    VASKOR_TRY(colon1, in.one_of(":"));
    VASKOR_TRY(minute, in.digits(2));
    VASKOR_TRY(colon2, in.one_of(":"));
    VASKOR_TRY(second, in.digits(2));
    (void)dash1, (void)dash2, (void)separator, (void)colon1, (void)colon2;

    std::int64_t nanos = 0;
    if (!in.done() && in.peek() == '.') {
        in.skip();
        std::size_t count = 0;
        while (!in.done() && in.peek() >= '0' && in.peek() <= '9') {
            // Digits past the ninth are consumed but dropped, so ".1234567891" keeps 123456789 ns:
            // truncation, not rounding.
            if (count < 9) nanos = nanos * 10 + (in.peek() - '0');
            ++count;
            in.skip();
        }
        // A "." with no digit after it is an error, worded by whether the text ended there or
        // another character followed.
        if (count == 0) {
            return unexpected(std::string(in.done() ? "premature end of input"
                                                    : "input contains invalid characters"));
        }
        // Scales to nanoseconds: ".5" reads count 1 and nanos 5, and eight multiplications by 10
        // give 500000000.
        for (; count < 9; ++count) nanos *= 10;
    }

    VASKOR_TRY(zone, in.one_of("Zz+-"));
    int offset = 0;
    if (zone == '+' || zone == '-') {
        VASKOR_TRY(offset_hours, in.digits(2));
        VASKOR_TRY(colon3, in.one_of(":"));
        VASKOR_TRY(offset_minutes, in.digits(2));
        (void)colon3;
        if (offset_hours > 23 || offset_minutes > 59) {
            return unexpected(std::string("input is out of range"));
        }
        // "+02:00" gives 7200 seconds and "-05:30" gives -19800.
        offset = (offset_hours * 60 + offset_minutes) * 60;
        if (zone == '-') offset = -offset;
    }
    if (!in.done()) return unexpected(std::string("trailing input"));

    const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    // ymd.ok() rejects month 00 or 13 and days past the month's end, e.g. 2023-02-29.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) {
        return unexpected(std::string("input is out of range"));
    }
    // A leap second (60) counts as the last second of its minute plus one.
    const sys_seconds local = date::sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second);
    DateTime out;
    // The written local time minus its offset is UTC: 12:30 at +02:00 becomes 10:30 UTC.
    out.utc = local - seconds(offset);
    out.nanosecond = static_cast<std::uint32_t>(nanos);
    out.offset_seconds = offset;
    return out;
}

}  // namespace vaskor::cli
