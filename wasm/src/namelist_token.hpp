#pragma once

#include <cstdint>
#include <string_view>

namespace zarnex {

// A place in the input text; line and column both count from 0, the column
// in characters (Unicode code points) from the start of the line.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

enum class TokenKind {
    Identifier,
    Number,
    QuotedString,
    Boolean,
    Punctuation,
    Whitespace,
    Comment,
    NewLine,
};

// One token of a namelist group. The text is a view into the source that
// the tokens were read from, exactly as written (quotes included).
struct Token {
    TokenKind kind;
    std::string_view text;
    Position position;

    bool is_punctuation(char c) const {
        return kind == TokenKind::Punctuation && text.size() == 1 && text[0] == c;
    }
    // Whitespace, comments and line ends carry no meaning for a group.
    bool is_trivia() const {
        return kind == TokenKind::Whitespace || kind == TokenKind::Comment ||
               kind == TokenKind::NewLine;
    }
};

}  // namespace zarnex
