#include "namelist_tokenizer.hpp"

namespace zarnex {
namespace {

constexpr std::string_view punctuation = "&=,/()*:%";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_name_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

Result<Token, NamelistError> tokenize_error(const char* message, Position position) {
    return NamelistError{NamelistError::Kind::Tokenize, message, position};
}

void skip_digits(SourceCursor& cursor) {
    while (is_digit(cursor.peek()) && cursor.has(0)) cursor.advance();
}

bool is_logical_letter(char c) {
    return c == 'T' || c == 't' || c == 'F' || c == 'f';
}

// A logical as Fortran reads it: a period, T or F in either case, then any
// letters and periods up to the next separator, which are ignored (so .TRUE,
// .T and .FALSE. all count); the cursor is on the first period. A period and
// letters that do not begin with T or F are no logical: without a closing
// period they are an unfinished one, with it an invalid one.
Result<Token, NamelistError> read_dotted_bool(SourceCursor& cursor) {
    const auto start = cursor.offset();
    const auto position = cursor.position();
    cursor.advance();
    if (is_logical_letter(cursor.peek())) {
        while (cursor.has(0) && (is_letter(cursor.peek()) || cursor.peek() == '.'))
            cursor.advance();
        if (cursor.has(0) && is_name_char(cursor.peek())) {
            return tokenize_error("Invalid bool or number", position);
        }
        return Token{TokenKind::Boolean, cursor.since(start), position};
    }
    while (cursor.has(0) && is_letter(cursor.peek())) cursor.advance();
    const bool closed = cursor.has(0) && cursor.peek() == '.';
    return tokenize_error(closed ? "Invalid bool or number" : "Unfinished bool", position);
}

// A number: optional sign, digits with an optional decimal point (at least
// one digit in all), optional exponent with E or D.
Result<Token, NamelistError> read_number(SourceCursor& cursor) {
    const auto start = cursor.offset();
    const auto position = cursor.position();
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        cursor.advance();
        if (!cursor.has(0)) return tokenize_error("Unfinished booll or number", position);
    }
    bool digits = is_digit(cursor.peek());
    skip_digits(cursor);
    if (cursor.has(0) && cursor.peek() == '.') {
        cursor.advance();
        if (!digits && !cursor.has(0)) {
            return tokenize_error("Unfinished booll or number", position);
        }
        digits = digits || is_digit(cursor.peek());
        skip_digits(cursor);
    }
    if (!digits) return tokenize_error("Invalid bool or number", position);
    const char marker = cursor.peek();
    if (cursor.has(0) && (marker == 'e' || marker == 'E' || marker == 'd' || marker == 'D')) {
        cursor.advance();
        if (cursor.has(0) && (cursor.peek() == '+' || cursor.peek() == '-')) cursor.advance();
        if (!cursor.has(0)) return tokenize_error("Unfinished booll or number", position);
        if (!is_digit(cursor.peek())) return tokenize_error("Invalid bool or number", position);
        skip_digits(cursor);
    }
    if (cursor.has(0) && (is_name_char(cursor.peek()) || cursor.peek() == '.')) {
        return tokenize_error("Invalid bool or number", position);
    }
    return Token{TokenKind::Number, cursor.since(start), position};
}

// A string in single or double quotes; a doubled quote stands for one
// quote character. Strings may run over line ends.
Result<Token, NamelistError> read_quoted(SourceCursor& cursor) {
    const auto start = cursor.offset();
    const auto position = cursor.position();
    const char quote = cursor.peek();
    cursor.advance();
    while (cursor.has(0)) {
        const char c = cursor.peek();
        cursor.advance();
        if (c != quote) continue;
        if (cursor.has(0) && cursor.peek() == quote) {
            cursor.advance();
            continue;
        }
        return Token{TokenKind::QuotedString, cursor.since(start), position};
    }
    return tokenize_error("Unclosed quote", position);
}

template <class Predicate>
Token read_run(SourceCursor& cursor, TokenKind kind, Predicate keep) {
    const auto start = cursor.offset();
    const auto position = cursor.position();
    cursor.advance();
    while (cursor.has(0) && keep(cursor.peek())) cursor.advance();
    return Token{kind, cursor.since(start), position};
}

}  // namespace

Result<Token, NamelistError> read_token(SourceCursor& cursor) {
    const char c = cursor.peek();
    if (c == '\n') return read_run(cursor, TokenKind::NewLine, [](char) { return false; });
    if (is_blank(c)) return read_run(cursor, TokenKind::Whitespace, is_blank);
    if (c == '!') {
        return read_run(cursor, TokenKind::Comment, [](char next) { return next != '\n'; });
    }
    if (is_letter(c) || c == '_') return read_run(cursor, TokenKind::Identifier, is_name_char);
    if (c == '\'' || c == '"') return read_quoted(cursor);
    if (c == '.') {
        if (!cursor.has(1)) return tokenize_error("Unfinished booll or number", cursor.position());
        if (is_letter(cursor.peek(1))) return read_dotted_bool(cursor);
        return read_number(cursor);
    }
    if (is_digit(c) || c == '+' || c == '-') return read_number(cursor);
    if (punctuation.find(c) != std::string_view::npos) {
        return read_run(cursor, TokenKind::Punctuation, [](char) { return false; });
    }
    return tokenize_error("Invalid character", cursor.position());
}

}  // namespace zarnex
