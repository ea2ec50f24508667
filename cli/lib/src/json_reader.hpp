#pragma once
// A strict pull reader over one JSON text. It yields tokens one at a time
// and tracks line and column, so that decoders can report exactly where a
// document breaks their rules. Every failure throws JsonReadError; the
// decoding entry points (json_decode.hpp) turn it into a JsonError value.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "json_error.hpp"

namespace vaskor::cli {

class JsonReadError : public std::exception {
  public:
    explicit JsonReadError(JsonError error) : error_(std::move(error)) {}
    const JsonError& error() const noexcept { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

  private:
    JsonError error_;
};

enum class JsonToken : std::uint8_t {
    ObjectBegin,
    ObjectEnd,
    ArrayBegin,
    ArrayEnd,
    String,
    Number,
    True,
    False,
    Null,
    End,    // end of input
    Other,  // a byte that starts no JSON value
};

// A JSON number as written. Integers within 64 bits keep their exact value;
// every other number (fraction, exponent, -0, out of 64-bit range) is a Float.
struct JsonNumber {
    enum class Kind : std::uint8_t { Unsigned, Negative, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t unsigned_value = 0;  // Unsigned
    std::int64_t negative_value = 0;   // Negative
    double float_value = 0;            // always set

    // How the reader's messages show the number: integer `5`, floating point `1.5`.
    std::string describe() const;
};

class JsonReader {
  public:
    static constexpr std::size_t kMaxDepth = 128;

    explicit JsonReader(std::string_view text) noexcept : text_(text) {}

    // The kind of the next token, after white space; consumes nothing else.
    JsonToken peek();

    // Readers of one value; each expects peek() to have returned its kind.
    std::string read_string();
    JsonNumber read_number();
    bool read_bool();
    void read_null();

    // Objects: begin_object() consumes "{"; next_key() returns false at the
    // closing "}" (consumed), otherwise the key with its ":" consumed.
    void begin_object();
    bool next_key(std::string& key);

    // Arrays: begin_array() consumes "["; next_element() returns false at the
    // closing "]" (consumed), otherwise true with the element up next.
    void begin_array();
    bool next_element();

    // Reads and drops one value of any shape.
    void skip_value();

    // Only white space may remain ("trailing characters" otherwise).
    void finish();

    // Failures at the current position.
    [[noreturn]] void fail(std::string message) const;
    // "invalid type: <the next value>, expected <expected>"; the position
    // follows a scalar value, or the opening bracket of an object or array.
    [[noreturn]] void invalid_type(std::string_view expected);
    // "invalid value: <unexpected>, expected <expected>"
    [[noreturn]] void invalid_value(std::string_view unexpected, std::string_view expected) const;
    // "invalid length <n>, expected <expected>"
    [[noreturn]] void invalid_length(std::size_t length, std::string_view expected) const;

    std::size_t line() const noexcept { return line_; }
    std::size_t column() const noexcept { return column_; }

  private:
    void skip_whitespace() noexcept;
    void advance() noexcept;
    bool at_end() const noexcept { return pos_ >= text_.size(); }
    char current() const noexcept { return text_[pos_]; }
    void expect_literal(std::string_view rest);
    void enter();
    void append_escape(std::string& out);
    std::uint32_t read_hex4();
    [[noreturn]] void fail_value_start();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    std::size_t depth_ = 0;
    bool expect_first_member_ = false;
};

}  // namespace vaskor::cli
