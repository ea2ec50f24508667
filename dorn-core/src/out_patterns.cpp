/*
 * Matches the four kinds of .out lines and pulls out their named fields. Each Pattern compiles its
 * RE2 expression on its first search and records which capture numbers its two names hold.
 * match_step and match_size first try a hand-written scan for the plain ASCII spelling and fall
 * back to the regular expression only when the scan returns nothing. VK_WS lists the same code
 * points that trim_white_space treats as white space.
 */
#include "out_patterns.hpp"

#include <array>
#include <string>

#include "utf8_text.hpp"

namespace vaskor {
namespace {

// Unicode white space and decimal digits, as "\s" and "\d" stand for in the patterns.
#define VK_WS                                                                          \
    R"([\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F})" \
    R"(\x{205F}\x{3000}])"
// A run of Unicode digits, dots, exponent letters and signs; the run need not be a valid number,
// so the caller's number reading decides.
#define VK_NUMBER R"([\p{Nd}\.eE\-\+]+)"

// "$" anchors at the end of the text and ".+" takes the rest of the line, while the start of the
// match is not anchored.
constexpr const char* kStart =
    R"(Simulation Start Time \(s\))" VK_WS R"(+(?P<start_time_string>.+)$)";
constexpr const char* kEnd = R"(Simulation End Time \(s\))" VK_WS R"(+(?P<end_time_string>.+)$)";
// "\s*" allows no blank between "Time Step" and the number, while "\s+" needs one before the date;
// the greedy blank run takes every blank before date_string.
constexpr const char* kStep =
    R"(Time Step)" VK_WS R"(*(?P<time_step>\p{Nd}+))" VK_WS R"(+(?P<date_string>.+)$)";
// The final " s" is one literal blank, not "\s"; the alternation is capture group 1, which has no
// name and is never read as a field.
constexpr const char* kSize =
    R"((Step Size|Time step))" VK_WS R"(*:)" VK_WS R"(*(?P<step_size>)" VK_NUMBER R"())" VK_WS
    R"(*s,)" VK_WS R"(*Total [Tt]ime)" VK_WS R"(*:)" VK_WS R"(*(?P<total_time>)" VK_NUMBER
    R"() s$)";

#undef VK_WS
#undef VK_NUMBER

std::string_view view(const re2::StringPiece& piece) {
    return {piece.data(), piece.size()};
}

// The six ASCII blanks, the ASCII part of VK_WS; the quick scans run only on ASCII lines, where
// the two agree.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// The ASCII counterpart of VK_NUMBER.
bool is_number_char(char c) {
    return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
}

// A cursor that only moves forward: take consumes a literal only when it is next, take_while
// consumes a run and returns it, possibly empty, and rest is what is left.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}
    bool done() const { return at_ == text_.size(); }
    bool take(std::string_view word) {
        if (text_.substr(at_).starts_with(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    template <typename Pred>
    std::string_view take_while(Pred pred) {
        const std::size_t start = at_;
        while (at_ < text_.size() && pred(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }
    std::string_view rest() const { return text_.substr(at_); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

OutPatterns::Pattern::Pattern(const char* source, std::array<const char*, 2> group_names)
    : source_(source), group_names_(group_names) {}

// On first use the expression is compiled with error logging off, and each field name is looked up
// in RE2's name-to-number map, whose at throws if a name is not in the pattern.
std::optional<std::array<std::string_view, 2>> OutPatterns::Pattern::search(std::string_view line) {
    if (!compiled_) {
        RE2::Options options;
        options.set_log_errors(false);
        compiled_ = std::make_unique<RE2>(source_, options);
        const auto& named = compiled_->NamedCapturingGroups();
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            // A pattern with a single named group reads it twice.
            groups_[i] = named.at(group_names_[i] != nullptr ? group_names_[i] : group_names_[0]);
        }
    }
    // Slot 0 holds the whole match and slot n holds capture n, so count is the group count plus
    // one; kSize needs four of the eight slots.
    std::array<re2::StringPiece, 8> groups{};
    const int count = compiled_->NumberOfCapturingGroups() + 1;
    if (!compiled_->Match(re2::StringPiece{line.data(), line.size()}, 0, line.size(),
                          RE2::UNANCHORED, groups.data(), count)) {
        return std::nullopt;
    }
    std::array<std::string_view, 2> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = view(groups[static_cast<std::size_t>(groups_[i])]);
    }
    return out;
}

// Start and end have one named group; the null second name makes search read that group into both
// slots, and only slot 0 is used.
OutPatterns::OutPatterns()
    : start_(kStart, {"start_time_string", nullptr}),
      end_(kEnd, {"end_time_string", nullptr}),
      step_(kStep, {"time_step", "date_string"}),
      size_(kSize, {"step_size", "total_time"}) {}

std::optional<std::string_view> OutPatterns::match_start(std::string_view line) {
    const auto found = start_.search(line);
    if (!found) return std::nullopt;
    return (*found)[0];
}

std::optional<std::string_view> OutPatterns::match_end(std::string_view line) {
    const auto found = end_.search(line);
    if (!found) return std::nullopt;
    return (*found)[0];
}

std::optional<StepFields> OutPatterns::search_step(std::string_view line) {
    const auto found = step_.search(line);
    if (!found) return std::nullopt;
    return StepFields{(*found)[0], (*found)[1]};
}

std::optional<SizeFields> OutPatterns::search_size(std::string_view line) {
    const auto found = size_.search(line);
    if (!found) return std::nullopt;
    return SizeFields{(*found)[0], (*found)[1]};
}

std::optional<StepFields> OutPatterns::match_step(std::string_view line) {
    // The scan returns nothing when it cannot be sure, and the pattern then decides; e.g. "Time
    // Step 12   March 20, 2024  11:53:22" gives "12" and "March 20, 2024  11:53:22" from the scan
    // alone.
    if (auto quick = quick_step_fields(line)) return quick;
    return search_step(line);
}

std::optional<SizeFields> OutPatterns::match_size(std::string_view line) {
    if (auto quick = quick_size_fields(line)) return quick;
    return search_size(line);
}

// In ASCII text "\s" and "\d" are the ASCII blanks and digits. A match that starts at the
// beginning of the line is the leftmost one; each blank run and number run below is followed
// by a character outside its class, so the greedy pattern can split the line in one way only.
// The exception is the run before `date_string`, which the pattern takes whole.
std::optional<StepFields> quick_step_fields(std::string_view line) {
    // Non-ASCII lines go to the pattern, whose "\s" and "\d" also cover Unicode blanks and digits.
    if (!is_ascii(line)) return std::nullopt;
    Scanner in{line};
    if (!in.take("Time Step")) return std::nullopt;
    in.take_while(is_space);
    const auto time_step = in.take_while(is_digit);
    // A line without a blank after the digits, or ending there, is passed to the pattern, which
    // may still find a match later in the line.
    if (time_step.empty() || in.take_while(is_space).empty() || in.done()) return std::nullopt;
    // "." stops at a line break; the reader's lines never hold one.
    if (in.rest().find('\n') != std::string_view::npos) return std::nullopt;
    return StepFields{time_step, in.rest()};
}

std::optional<SizeFields> quick_size_fields(std::string_view line) {
    if (!is_ascii(line)) return std::nullopt;
    Scanner in{line};
    // Each literal below matches the pattern's literal exactly, including "Total " followed by
    // either "T" or "t".
    if (!in.take("Step Size") && !in.take("Time step")) return std::nullopt;
    in.take_while(is_space);
    if (!in.take(":")) return std::nullopt;
    in.take_while(is_space);
    const auto step_size = in.take_while(is_number_char);
    if (step_size.empty()) return std::nullopt;
    in.take_while(is_space);
    if (!in.take("s,")) return std::nullopt;
    in.take_while(is_space);
    if (!in.take("Total ") || !(in.take("T") || in.take("t")) || !in.take("ime"))
        return std::nullopt;
    in.take_while(is_space);
    if (!in.take(":")) return std::nullopt;
    in.take_while(is_space);
    const auto total_time = in.take_while(is_number_char);
    // E.g. "Step Size: 0.01 s, Total time: 1.5 s" gives "0.01" and "1.5"; two blanks before the
    // final "s" or any text after it is passed to the pattern.
    if (total_time.empty() || !in.take(" s") || !in.done()) return std::nullopt;
    return SizeFields{step_size, total_time};
}

}  // namespace vaskor
