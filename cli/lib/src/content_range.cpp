/*
 * Parses a Content-Range header value with a small forward-only cursor over a string_view, and
 * renders a parsed result in a debug form. Each cursor step consumes text only when it matches, so
 * the parser checks the pieces in order and returns no value at the first mismatch. Blanks are
 * allowed around "*", "-" and "/", but at least one must follow "bytes".
 */
#include "content_range.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vaskor::cli {
namespace {

class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool literal(std::string_view word) {
        if (!text_.starts_with(word)) return false;
        text_.remove_prefix(word.size());
        return true;
    }
    // Skips spaces and tabs; returns how many.
    std::size_t blanks() {
        std::size_t n = 0;
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t')) {
            text_.remove_prefix(1);
            ++n;
        }
        return n;
    }
    // from_chars accepts no sign or leading blank and fails on values above 2^64-1, so an overlong
    // number gives no value instead of wrapping.
    std::optional<std::uint64_t> number() {
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        if (ec != std::errc() || end == text_.data()) return std::nullopt;
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return value;
    }
    bool at_end() const { return text_.empty(); }

  private:
    std::string_view text_;
};

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    Cursor in(value);
    // "bytes0-1/2" is refused: the unit must be followed by at least one space or tab.
    if (!in.literal("bytes") || in.blanks() == 0) return std::nullopt;
    if (in.literal("*")) {
        in.blanks();
        if (!in.literal("/")) return std::nullopt;
        in.blanks();
        auto complete = in.number();
        in.blanks();
        if (!complete || !in.at_end()) return std::nullopt;
        return ContentRangeUnsatisfied{*complete};
    }
    auto first = in.number();
    in.blanks();
    if (!first || !in.literal("-")) return std::nullopt;
    in.blanks();
    auto last = in.number();
    in.blanks();
    // A range whose last byte comes before its first, e.g. "bytes 5-3/10", is malformed.
    if (!last || !in.literal("/") || *last < *first) return std::nullopt;
    in.blanks();
    if (in.literal("*")) {
        in.blanks();
        if (!in.at_end()) return std::nullopt;
        return ContentRangeUnbound{*first, *last};
    }
    auto complete = in.number();
    in.blanks();
    // The complete length must exceed the last byte's index: "bytes 0-499/500" passes, "bytes
    // 0-499/499" does not.
    if (!complete || !in.at_end() || *complete <= *last) return std::nullopt;
    return ContentRangeBytes{*first, *last, *complete};
}

std::string content_range_debug(const std::optional<ContentRange>& range) {
    if (!range) return "None";
    if (const auto* b = std::get_if<ContentRangeBytes>(&*range)) {
        return fmt::format(
            "Some(Bytes(ContentRangeBytes {{ first_byte: {}, last_byte: {}, complete_length: {} "
            "}}))",
            b->first_byte, b->last_byte, b->complete_length);
    }
    if (const auto* u = std::get_if<ContentRangeUnbound>(&*range)) {
        return fmt::format(
            "Some(UnboundBytes(ContentRangeUnbound {{ first_byte: {}, last_byte: {} }}))",
            u->first_byte, u->last_byte);
    }
    // std::get cannot throw here, as the other two kinds have returned above.
    const auto& s = std::get<ContentRangeUnsatisfied>(*range);
    return fmt::format("Some(Unsatisfied(ContentRangeUnsatisfied {{ complete_length: {} }}))",
                       s.complete_length);
}

}  // namespace vaskor::cli
