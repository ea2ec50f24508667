/*
 * Implements the strict pull reader: each read first calls peek() to skip white space and classify
 * the next byte, then consumes one token or value while advance() keeps line and column current.
 * Objects and arrays are walked with begin_object/next_key and begin_array/next_element, which
 * share a depth counter and a one-shot flag marking the first member. Every failure goes through
 * fail(), which throws JsonReadError holding the position reached; most error paths first pass the
 * offending byte so the column points just after it. Numbers keep exact 64-bit integers where they
 * fit and otherwise fall back to double.
 */
#include "json_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "utf8.hpp"

namespace vaskor::cli {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Shows a double in the shortest round-trip form from std::to_chars and appends ".0" when the text
// has no point, exponent or 'n', so 2.0 prints as 2.0 rather than 2, while 1e+300, inf and nan
// stay as printed.
std::string float_text(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// A short quoted form of a string for messages.
std::string quoted(std::string_view text) {
    // Only the quote and the backslash are escaped; every other byte, control bytes included, is
    // copied unchanged.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

// Float breaks out to the shared return below, which prints float_value through float_text.
std::string JsonNumber::describe() const {
    switch (kind) {
        case Kind::Unsigned:
            return "integer `" + std::to_string(unsigned_value) + "`";
        case Kind::Negative:
            return "integer `" + std::to_string(negative_value) + "`";
        case Kind::Float:
            break;
    }
    return "floating point `" + float_text(float_value) + "`";
}

// Must only run before the end of text, as it reads the current byte. A newline starts the next
// line at column 0; any other byte, including each byte of a multibyte character and a carriage
// return, adds one to the column.
void JsonReader::advance() noexcept {
    if (text_[pos_] == '\n') {
        ++line_;
        column_ = 0;
    } else {
        ++column_;
    }
    ++pos_;
}

void JsonReader::skip_whitespace() noexcept {
    while (!at_end()) {
        const char c = current();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        advance();
    }
}

// Classifies by the first byte alone: 't', 'f' and 'n' are reported as literals before the rest of
// the word is checked, which expect_literal does when the value is read.
JsonToken JsonReader::peek() {
    skip_whitespace();
    if (at_end()) return JsonToken::End;
    switch (current()) {
        case '{':
            return JsonToken::ObjectBegin;
        case '}':
            return JsonToken::ObjectEnd;
        case '[':
            return JsonToken::ArrayBegin;
        case ']':
            return JsonToken::ArrayEnd;
        case '"':
            return JsonToken::String;
        case 't':
            return JsonToken::True;
        case 'f':
            return JsonToken::False;
        case 'n':
            return JsonToken::Null;
        default:
            break;
    }
    if (current() == '-' || is_digit(current())) return JsonToken::Number;
    return JsonToken::Other;
}

void JsonReader::fail(std::string message) const {
    throw JsonReadError(JsonError{std::move(message), line_, column_});
}

void JsonReader::invalid_value(std::string_view unexpected, std::string_view expected) const {
    fail("invalid value: " + std::string(unexpected) + ", expected " + std::string(expected));
}

void JsonReader::invalid_length(std::size_t length, std::string_view expected) const {
    fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// Passes the offending byte before failing so the column points just after it; at end of input
// there is no byte to pass.
void JsonReader::fail_value_start() {
    if (at_end()) fail("EOF while parsing a value");
    advance();
    fail("expected value");
}

// Consumes an unexpected scalar in order to describe it, so the position ends after it; a scalar
// that is itself malformed throws its own error from that read instead. A closing bracket, end of
// input or a stray byte goes to fail_value_start, which never returns.
void JsonReader::invalid_type(std::string_view expected) {
    std::string unexpected;
    switch (peek()) {
        case JsonToken::ObjectBegin:
            advance();  // the position names the opening bracket
            unexpected = "map";
            break;
        case JsonToken::ArrayBegin:
            advance();
            unexpected = "sequence";
            break;
        case JsonToken::String:
            unexpected = "string " + quoted(read_string());
            break;
        case JsonToken::Number:
            unexpected = read_number().describe();
            break;
        case JsonToken::True:
        case JsonToken::False:
            unexpected = read_bool() ? "boolean `true`" : "boolean `false`";
            break;
        case JsonToken::Null:
            read_null();
            unexpected = "null";
            break;
        default:
            fail_value_start();
    }
    fail("invalid type: " + unexpected + ", expected " + std::string(expected));
}

// On a mismatch the wrong byte is passed before failing, so for "trux" the column points after the
// x; input ending mid-word gives an EOF error instead.
void JsonReader::expect_literal(std::string_view rest) {
    advance();  // the first letter, already identified by peek()
    for (const char c : rest) {
        if (at_end()) fail("EOF while parsing a value");
        if (current() != c) {
            advance();
            fail("expected ident");
        }
        advance();
    }
}

bool JsonReader::read_bool() {
    // Anything other than True takes the false path, so the caller must already have seen True or
    // False from peek().
    if (peek() == JsonToken::True) {
        expect_literal("rue");
        return true;
    }
    expect_literal("alse");
    return false;
}

void JsonReader::read_null() {
    // Called only to skip the white space before the literal.
    peek();
    expect_literal("ull");
}

// Reads exactly four hex digits of either case, high digit first; each is passed before it is
// checked, so an error points after the bad digit. For 00e9: ((0*16+0)*16+14)*16+9 = 233.
std::uint32_t JsonReader::read_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) fail("EOF while parsing a string");
        const char c = current();
        advance();
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            fail("invalid escape");
        }
        value = value * 16 + digit;
    }
    return value;
}

// Runs with the backslash already consumed; simple escapes append one byte and return, and only
// 'u' falls through to the code-point handling below.
void JsonReader::append_escape(std::string& out) {
    if (at_end()) fail("EOF while parsing a string");
    const char c = current();
    advance();
    switch (c) {
        case '"':
            out += '"';
            return;
        case '\\':
            out += '\\';
            return;
        case '/':
            out += '/';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            fail("invalid escape");
    }
    std::uint32_t unit = read_hex4();
    // A trailing surrogate may only follow a leading one, so on its own it is refused.
    if (unit >= 0xDC00 && unit <= 0xDFFF) fail("lone trailing surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            fail("unexpected end of hex escape");
        }
        advance();
        advance();
        const std::uint32_t low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
        // Combines the pair: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    utf8::append(out, static_cast<char32_t>(unit));
}

std::string JsonReader::read_string() {
    // peek() skips white space so pos_ sits on the opening quote, which is then passed.
    peek();
    advance();  // opening quote
    std::string out;
    while (true) {
        if (at_end()) fail("EOF while parsing a string");
        const char c = current();
        if (c == '"') {
            advance();
            return out;
        }
        if (c == '\\') {
            advance();
            append_escape(out);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Raw bytes below 0x20 must be written as escapes; the position is reported after the
        // offending byte.
        if (byte < 0x20) {
            advance();
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (byte < 0x80) {
            out += c;
            advance();
            continue;
        }
        // Multibyte characters are checked with utf8::decode_at; a result of utf8::kReplacement
        // counts as invalid unless the three input bytes at pos_ equal the literal compared here,
        // so input that literally holds that sequence is still accepted.
        const auto decoded = utf8::decode_at(text_, pos_);
        if (decoded.character == utf8::kReplacement && text_.substr(pos_, 3) != "\xEF\xBF\xBD") {
            advance();
            fail("invalid unicode code point");
        }
        // The input bytes are copied rather than re-encoded, and advance() runs once per byte so
        // the column counts bytes.
        out.append(text_.substr(pos_, decoded.length));
        for (std::size_t i = 0; i < decoded.length; ++i) advance();
    }
}

JsonNumber JsonReader::read_number() {
    // The grammar is checked byte by byte first, and text then spans exactly the number; whatever
    // follows is left for the caller.
    peek();
    const std::size_t start = pos_;
    bool negative = false;
    if (current() == '-') {
        negative = true;
        advance();
    }
    if (at_end()) fail("EOF while parsing a value");
    if (!is_digit(current())) {
        advance();
        fail("invalid number");
    }
    // A leading zero may not be followed by another digit: "01" fails after the 1, while "0",
    // "0.5" and "0e3" pass.
    if (current() == '0') {
        advance();
        if (!at_end() && is_digit(current())) {
            advance();
            fail("invalid number");
        }
    } else {
        while (!at_end() && is_digit(current())) advance();
    }
    bool is_float = false;
    // A point or an exponent each needs at least one digit after it, so "1." and "1e+" are
    // refused.
    if (!at_end() && current() == '.') {
        is_float = true;
        advance();
        if (at_end()) fail("EOF while parsing a value");
        if (!is_digit(current())) {
            advance();
            fail("invalid number");
        }
        while (!at_end() && is_digit(current())) advance();
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
        is_float = true;
        advance();
        if (!at_end() && (current() == '+' || current() == '-')) advance();
        if (at_end()) fail("EOF while parsing a value");
        if (!is_digit(current())) {
            advance();
            fail("invalid number");
        }
        while (!at_end() && is_digit(current())) advance();
    }
    const std::string_view text = text_.substr(start, pos_ - start);
    JsonNumber number;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Plain integers try an exact 64-bit read first; those out of range, such as
    // 18446744073709551616, fall through to the double read below.
    if (!is_float) {
        if (!negative) {
            std::uint64_t value = 0;
            const auto result = std::from_chars(first, last, value);
            if (result.ec == std::errc() && result.ptr == last) {
                number.kind = JsonNumber::Kind::Unsigned;
                number.unsigned_value = value;
                // float_value is filled for every kind, so any number can also be read as a
                // double.
                number.float_value = static_cast<double>(value);
                return number;
            }
        } else {
            std::int64_t value = 0;
            const auto result = std::from_chars(first, last, value);
            // Excluding zero sends "-0" to the Float path, where it becomes -0.0 and keeps its
            // sign.
            if (result.ec == std::errc() && result.ptr == last && value != 0) {
                number.kind = JsonNumber::Kind::Negative;
                number.negative_value = value;
                number.float_value = static_cast<double>(value);
                return number;
            }
        }
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // Only a minus sign right after the e counts as underflow: "1e-400" gives 0.0, or -0.0 with a
    // leading minus, while "1e400" fails.
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow (a negative exponent) reads as zero; overflow is refused.
        const auto exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        if (!tiny) fail("number out of range");
        value = negative ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        fail("number out of range");
    }
    number.kind = JsonNumber::Kind::Float;
    number.float_value = value;
    return number;
}

// Each begin_object or begin_array adds a level and the matching close in next_key or next_element
// removes it; opening a 129th level fails, which also bounds the recursion of skip_value.
void JsonReader::enter() {
    if (++depth_ > kMaxDepth) fail("recursion limit exceeded");
}

void JsonReader::begin_object() {
    peek();
    advance();
    enter();
    // The flag is one per reader, not per level: the next next_key or next_element clears it
    // before any nested value is read, so that call must come straight after this one.
    expect_first_member_ = true;
}

// Before the first key only a string or "}" may follow; later keys need a separating comma, and a
// comma followed by "}" is refused as a trailing comma. The key is returned with its colon
// consumed and the value still unread.
bool JsonReader::next_key(std::string& key) {
    const bool first = expect_first_member_;
    expect_first_member_ = false;
    auto token = peek();
    if (token == JsonToken::End) fail("EOF while parsing an object");
    if (token == JsonToken::ObjectEnd && first) {
        advance();
        --depth_;
        return false;
    }
    if (!first) {
        if (token == JsonToken::ObjectEnd) {
            advance();
            --depth_;
            return false;
        }
        if (current() != ',') {
            advance();
            fail("expected `,` or `}`");
        }
        advance();
        token = peek();
        if (token == JsonToken::End) fail("EOF while parsing a value");
        if (token == JsonToken::ObjectEnd) {
            advance();
            fail("trailing comma");
        }
    }
    if (token != JsonToken::String) {
        advance();
        fail("key must be a string");
    }
    key = read_string();
    // White space before the colon is skipped directly, since ':' is not a token peek() names.
    skip_whitespace();
    if (at_end()) fail("EOF while parsing an object");
    if (current() != ':') {
        advance();
        fail("expected `:`");
    }
    advance();
    return true;
}

void JsonReader::begin_array() {
    peek();
    advance();
    enter();
    expect_first_member_ = true;
}

// "]" closes the array whether or not an element came before it; later elements need a comma, and
// "[1,]" fails as a trailing comma. The element itself is left for the caller to read.
bool JsonReader::next_element() {
    const bool first = expect_first_member_;
    expect_first_member_ = false;
    auto token = peek();
    if (token == JsonToken::End) fail("EOF while parsing a list");
    if (token == JsonToken::ArrayEnd) {
        advance();
        --depth_;
        return false;
    }
    if (!first) {
        if (current() != ',') {
            advance();
            fail("expected `,` or `]`");
        }
        advance();
        token = peek();
        if (token == JsonToken::End) fail("EOF while parsing a value");
        if (token == JsonToken::ArrayEnd) {
            advance();
            fail("trailing comma");
        }
    }
    return true;
}

// Nested containers recurse through skip_value, so a skipped value is checked as strictly as a
// decoded one.
void JsonReader::skip_value() {
    switch (peek()) {
        case JsonToken::ObjectBegin: {
            begin_object();
            std::string key;
            while (next_key(key)) skip_value();
            return;
        }
        case JsonToken::ArrayBegin:
            begin_array();
            while (next_element()) skip_value();
            return;
        case JsonToken::String:
            read_string();
            return;
        case JsonToken::Number:
            read_number();
            return;
        case JsonToken::True:
        case JsonToken::False:
            read_bool();
            return;
        case JsonToken::Null:
            read_null();
            return;
        default:
            fail_value_start();
    }
}

// Only space, tab, newline and carriage return may follow the value; any other byte is reported
// with the position just after it.
void JsonReader::finish() {
    skip_whitespace();
    if (!at_end()) {
        advance();
        fail("trailing characters");
    }
}

}  // namespace vaskor::cli
