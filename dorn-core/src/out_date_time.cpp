/*
 * Reads dates made of a month name, a day, a comma, a four-digit year, two blanks and a time, in
 * two ways that share a Cursor over the text. read_usual_out_date_time takes only the exact usual
 * layout: a full month name, a day padded by at most one blank, and two-digit time fields.
 * read_out_date_time_by_pattern is looser: it takes three-letter or full month names in any letter
 * case and time fields of one or two digits. read_out_date_time tries the strict reader first and
 * then the loose one, and both end in compose, which refuses dates and times that do not exist.
 */
#include "out_date_time.hpp"

#include <array>
#include <cctype>

namespace vaskor {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads forward through the text. The take methods for characters and words move on only when they
// match, so a failed attempt leaves the position where it was.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return at_ == text_.size(); }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool take(std::string_view word) {
        if (text_.substr(at_).starts_with(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    // The word in any letter case.
    bool take_ignoring_case(std::string_view word) {
        // Checked first so that the loop never reads past the end.
        if (text_.size() - at_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(text_[at_ + i])) !=
                std::tolower(static_cast<unsigned char>(word[i]))) {
                return false;
            }
        }
        at_ += word.size();
        return true;
    }
    std::size_t take_blanks() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
        return at_ - start;
    }
    // Reads between `min` and `max` digits.
    std::optional<unsigned> take_number(std::size_t min, std::size_t max) {
        unsigned value = 0;
        std::size_t count = 0;
        // Stops after max digits even if more follow: with max 2, "123" reads as 12 and leaves the
        // 3.
        while (count < max && at_ < text_.size() && is_digit(text_[at_])) {
            value = value * 10 + static_cast<unsigned>(text_[at_] - '0');
            ++at_;
            ++count;
        }
        // Digits already read stay consumed when there are too few; every caller gives up at once
        // in that case.
        if (count < min) return std::nullopt;
        return value;
    }
    bool next_is_digit() const { return at_ < text_.size() && is_digit(text_[at_]); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The date and time, when they name a real one.
std::optional<LocalDateTime> compose(unsigned year, unsigned month, unsigned day, unsigned hour,
                                     unsigned minute, unsigned second) {
    // ok() refuses days such as 30 February, or 29 February outside leap years. Hour, minute and
    // second get their bounds here because the readers check only how many digits there are.
    const date::year_month_day ymd{date::year{static_cast<int>(year)}, date::month{month},
                                   date::day{day}};
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return date::local_days{ymd} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second};
}

}  // namespace

std::optional<LocalDateTime> read_usual_out_date_time(std::string_view text) {
    Cursor in{text};
    unsigned month = 0;
    // Months are tried in order, and the loop stops at the first full name that matches; no full
    // name begins with another one.
    for (std::size_t i = 0; i < kMonths.size() && month == 0; ++i) {
        if (in.take(kMonths[i])) month = static_cast<unsigned>(i + 1);
    }
    // One blank, and one more where the day is padded.
    const std::size_t day_gap = in.take_blanks();
    // Example: "March 5, 2024  11:53:22" has two blanks before the day, and "March 20, 2024
    // 11:53:22" has one.
    if (month == 0 || day_gap == 0 || day_gap > 2) return std::nullopt;
    const auto day = in.take_number(1, 2);
    // next_is_digit refuses a three-digit day, since take_number stops after two digits.
    if (!day || in.next_is_digit() || !in.take(", ")) return std::nullopt;
    const auto year = in.take_number(4, 4);
    // Exactly two blanks separate the year and the time in this layout.
    if (!year || in.take_blanks() != 2) return std::nullopt;
    const auto hour = in.take_number(2, 2);
    if (!hour || !in.take(':')) return std::nullopt;
    const auto minute = in.take_number(2, 2);
    if (!minute || !in.take(':')) return std::nullopt;
    const auto second = in.take_number(2, 2);
    if (!second || !in.done()) return std::nullopt;
    return compose(*year, month, *day, *hour, *minute, *second);
}

std::optional<LocalDateTime> read_out_date_time_by_pattern(std::string_view text) {
    Cursor in{text};
    // "%B": the whole name or its first three letters, in any letter case.
    unsigned month = 0;
    // The first three letters are matched first and the rest of the name is taken if present, so
    // "Sept" leaves the "t" in place and then fails at the blank.
    for (std::size_t i = 0; i < kMonths.size() && month == 0; ++i) {
        if (in.take_ignoring_case(kMonths[i].substr(0, 3))) {
            in.take_ignoring_case(kMonths[i].substr(3));
            month = static_cast<unsigned>(i + 1);
        }
    }
    if (month == 0 || !in.take(' ')) return std::nullopt;
    // "%e": the day, which may carry a padding blank.
    in.take(' ');
    const auto day = in.take_number(1, 2);
    // Here a third day digit is refused only because it is not the expected ", ".
    if (!day || !in.take(", ")) return std::nullopt;
    const auto year = in.take_number(4, 4);
    if (!year || !in.take("  ")) return std::nullopt;
    // Each time field takes one or two digits, so "9:5:7" reads as 09:05:07.
    const auto hour = in.take_number(1, 2);
    if (!hour || !in.take(':')) return std::nullopt;
    const auto minute = in.take_number(1, 2);
    if (!minute || !in.take(':')) return std::nullopt;
    const auto second = in.take_number(1, 2);
    if (!second || !in.done()) return std::nullopt;
    return compose(*year, month, *day, *hour, *minute, *second);
}

std::optional<LocalDateTime> read_out_date_time(std::string_view text) {
    // Any text the strict reader accepts, the pattern reader reads to the same value, so trying
    // the strict one first only saves work.
    if (auto usual = read_usual_out_date_time(text)) return usual;
    return read_out_date_time_by_pattern(text);
}

}  // namespace vaskor
