#include "namelist_reader.hpp"

#include "namelist_tokenizer.hpp"

namespace zarnex {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool NamelistReader::line_starts_group() const {
    std::size_t ahead = 0;
    while (cursor_.has(ahead) && is_blank(cursor_.peek(ahead))) ++ahead;
    return cursor_.has(ahead) && cursor_.peek(ahead) == '&';
}

// Moves to the ampersand of the next group; false at the end of the text.
// The cursor is at the start of a line or just after a group's slash.
bool NamelistReader::skip_to_group() {
    bool line_start = cursor_.offset() == 0 || cursor_.text()[cursor_.offset() - 1] == '\n';
    while (!cursor_.at_end()) {
        if (line_start && line_starts_group()) {
            while (cursor_.peek() != '&') cursor_.advance();
            return true;
        }
        while (!cursor_.at_end() && cursor_.peek() != '\n') cursor_.advance();
        if (!cursor_.at_end()) cursor_.advance();
        line_start = true;
    }
    return false;
}

std::optional<Result<NamelistGroup, NamelistError>> NamelistReader::next() {
    if (!skip_to_group()) return std::nullopt;
    NamelistGroup group;
    while (!cursor_.at_end()) {
        auto token = read_token(cursor_);
        if (!token) return Result<NamelistGroup, NamelistError>(token.error());
        group.tokens.push_back(token.value());
        const Token& last = group.tokens.back();
        if (last.is_punctuation('/')) break;
        if (last.kind == TokenKind::NewLine && line_starts_group()) break;
    }
    return Result<NamelistGroup, NamelistError>(std::move(group));
}

}  // namespace zarnex
