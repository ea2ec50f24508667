/*
 * Checks parse_json on text and on streams. It covers which documents the reader accepts, and the
 * exact message and line/column it reports for each refusal. It also covers the nesting limit,
 * string unescaping, and how scalar decoders refuse values of the wrong kind or range. Syntax
 * cases decode into AnyValue, whose decoder only skips, so they test the grammar alone. Stream
 * cases use the same reader through std::istream, including a buffer that throws, to show that
 * read failures come out as an io error with no position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "json_decode.hpp"

namespace vaskor::cli {
namespace {

// Reads one value of any shape and drops it, as unknown members are read.
struct AnyValue {};

}  // namespace

// Lets parse_json target AnyValue. skip_value consumes one whole value of any kind, and parse_json
// still checks what comes after it, which is why "1 2" reports trailing characters.
template <>
struct JsonDecoder<AnyValue> {
    static AnyValue decode(JsonReader& reader) {
        reader.skip_value();
        return {};
    }
};

namespace {

struct SyntaxCase {
    std::string text;
    std::string error;  // full text with position; empty when the text is valid
    // Makes gtest print the JSON text when it names a failing parameter.
    friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.text; }
};

class JsonSyntax : public testing::TestWithParam<SyntaxCase> {};

// A valid case only has to succeed. An invalid one must match the whole to_string output, so both
// the message and the position are fixed by the case.
TEST_P(JsonSyntax, AcceptsOrRefusesWithPosition) {
    const auto& c = GetParam();
    auto result = parse_json<AnyValue>(c.text);
    if (c.error.empty()) {
        EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error().to_string();
    } else {
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error().to_string(), c.error) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonSyntax,
    testing::Values(
        SyntaxCase{R"({"a": [1, -2.5e3, true, false, null, "x", {}, []]})", ""},
        SyntaxCase{" \t\r\n {} \n\t ", ""},
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"   ", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"x", "expected value at line 1 column 1"},
        SyntaxCase{"tru", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"trux", "expected ident at line 1 column 4"},
        SyntaxCase{"nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"1 2", "trailing characters at line 1 column 3"},
        SyntaxCase{"{}\n\n  x", "trailing characters at line 3 column 3"},
        SyntaxCase{R"({"a":1,})", "trailing comma at line 1 column 8"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{R"({"a" 1})", "expected `:` at line 1 column 6"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"[1,", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{R"({"a":})", "expected value at line 1 column 6"},
        SyntaxCase{"[,1]", "expected value at line 1 column 2"},
        SyntaxCase{"01", "invalid number at line 1 column 2"},
        SyntaxCase{"-", "EOF while parsing a value at line 1 column 1"},
        SyntaxCase{"-a", "invalid number at line 1 column 2"},
        SyntaxCase{"1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1.e5", "invalid number at line 1 column 3"},
        SyntaxCase{"1e", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"}, SyntaxCase{"1e-400", ""},
        SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                   "column 0"},
        SyntaxCase{R"("\x")", "invalid escape at line 1 column 3"},
        SyntaxCase{R"("\u12G4")", "invalid escape at line 1 column 6"},
        SyntaxCase{R"("\ud83d")", "unexpected end of hex escape at line 1 column 7"},
        SyntaxCase{R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{R"("\ude00")", "lone trailing surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"}));

// 128 nested arrays are accepted and 129 are not, so the limit is 128 levels.
TEST(JsonReader, NestingIsLimited) {
    const std::string ok = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(parse_json<AnyValue>(ok).has_value());
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    auto result = parse_json<AnyValue>(deep);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "recursion limit exceeded");
    // Deep input far beyond the limit fails the same way instead of exhausting the stack.
    auto huge = parse_json<AnyValue>(std::string(100000, '['));
    // The 100000-bracket text never closes, yet it reports the limit rather than EOF, so depth is
    // checked as each bracket opens.
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().message, "recursion limit exceeded");
}

struct StringCase {
    std::string text;
    std::string value;
    friend void PrintTo(const StringCase& c, std::ostream* os) { *os << c.text; }
};

class JsonStrings : public testing::TestWithParam<StringCase> {};

TEST_P(JsonStrings, DecodesEscapesAndUtf8) {
    auto result = parse_json<std::string>(GetParam().text);
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    EXPECT_EQ(*result, GetParam().value);
}

// Unicode escapes are re-encoded as UTF-8: one escape gives two bytes here, and a surrogate pair
// is joined into one code point of four bytes. An escaped NUL is kept inside the string, hence the
// one-character std::string. Raw UTF-8 passes through unchanged, and the escaped slash becomes a
// plain slash.
INSTANTIATE_TEST_SUITE_P(Cases, JsonStrings,
                         testing::Values(StringCase{R"("a\"b\\c\/d")", "a\"b\\c/d"},
                                         StringCase{R"("\b\f\n\r\t")", "\b\f\n\r\t"},
                                         StringCase{R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
                                         StringCase{R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
                                         StringCase{R"("\u0000")", std::string(1, '\0')},
                                         StringCase{"\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},
                                         StringCase{R"("")", ""}));

struct ScalarCase {
    std::string text;
    std::string error;  // message without position; empty when valid
    friend void PrintTo(const ScalarCase& c, std::ostream* os) { *os << c.text; }
};

class U32Values : public testing::TestWithParam<ScalarCase> {};

// A valid case prints the decoded number back and compares it with the input, so valid texts must
// be in plain decimal form. An invalid case compares the message without position.
TEST_P(U32Values, ReadsOnlyIntegersInRange) {
    const auto& c = GetParam();
    auto result = parse_json<std::uint32_t>(c.text);
    if (c.error.empty()) {
        ASSERT_TRUE(result.has_value()) << c.text << ": " << result.error().to_string();
        EXPECT_EQ(std::to_string(*result), c.text);
    } else {
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error().message, c.error) << c.text;
    }
}

// Integers outside 0..4294967295 are invalid values. Any text with a fraction or exponent is an
// invalid type, even when its value is whole: "1e2" is shown as 100.0 and "-0" as -0.0.
// Non-numbers are named by their JSON kind, with arrays called sequence and objects called map.
INSTANTIATE_TEST_SUITE_P(
    Cases, U32Values,
    testing::Values(ScalarCase{"0", ""}, ScalarCase{"4294967295", ""},
                    ScalarCase{"4294967296", "invalid value: integer `4294967296`, expected u32"},
                    ScalarCase{"-1", "invalid value: integer `-1`, expected u32"},
                    ScalarCase{"1.0", "invalid type: floating point `1.0`, expected u32"},
                    ScalarCase{"1e2", "invalid type: floating point `100.0`, expected u32"},
                    ScalarCase{"-0", "invalid type: floating point `-0.0`, expected u32"},
                    ScalarCase{"\"1\"", "invalid type: string \"1\", expected u32"},
                    ScalarCase{"null", "invalid type: null, expected u32"},
                    ScalarCase{"true", "invalid type: boolean `true`, expected u32"},
                    ScalarCase{"[1]", "invalid type: sequence, expected u32"},
                    ScalarCase{"{}", "invalid type: map, expected u32"}));

// 18446744073709551615 is UINT64_MAX and fits. One more is reported as a floating point value, not
// as an out-of-range integer.
TEST(JsonReader, U64CoversItsWholeRange) {
    auto max = parse_json<std::uint64_t>("18446744073709551615");
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(*max, UINT64_MAX);
    auto over = parse_json<std::uint64_t>("18446744073709551616");
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message,
              "invalid type: floating point `18446744073709551616.0`, expected u64");
}

// A double accepts integer, fraction and exponent forms alike, including an upper-case E. A JSON
// string is refused.
TEST(JsonReader, F64TakesAnyNumber) {
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"0", 0.0}, {"-3", -3.0}, {"2.5", 2.5}, {"1e3", 1000.0}, {"-1.5E-1", -0.15}}) {
        auto result = parse_json<double>(text);
        ASSERT_TRUE(result.has_value()) << text;
        EXPECT_DOUBLE_EQ(*result, value) << text;
    }
    auto text = parse_json<double>("\"1\"");
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, "invalid type: string \"1\", expected f64");
}

// The positioned message for a null bool ends at column 4, just after the four letters of null, so
// type errors are placed after the value has been read.
TEST(JsonReader, BooleanAndStringRefuseOtherKinds) {
    auto null_bool = parse_json<bool>("null");
    ASSERT_FALSE(null_bool.has_value());
    EXPECT_EQ(null_bool.error().to_string(),
              "invalid type: null, expected a boolean at line 1 column 4");
    auto number_text = parse_json<std::string>("12");
    ASSERT_FALSE(number_text.has_value());
    EXPECT_EQ(number_text.error().message, "invalid type: integer `12`, expected a string");
}

TEST(JsonReader, OptionalTakesNullOrTheValue) {
    auto none = parse_json<std::optional<std::uint32_t>>("null");
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    auto some = parse_json<std::optional<std::uint32_t>>("7");
    ASSERT_TRUE(some.has_value());
    EXPECT_EQ(*some, std::optional<std::uint32_t>(7));
}

TEST(JsonReader, StreamReadsLikeText) {
    std::istringstream good(" [\"a\", \"b\"] \n");
    auto list = parse_json<std::vector<std::string>>(good);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));

    std::istringstream bad("[\"a\",\n 3]");
    auto failed = parse_json<std::vector<std::string>>(bad);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().to_string(),
              "invalid type: integer `3`, expected a string at line 2 column 2");

    // A stream with no buffer cannot be read at all. The printed error has no position and starts
    // with "io:".
    std::istream broken(nullptr);
    auto io = parse_json<std::vector<std::string>>(broken);
    ASSERT_FALSE(io.has_value());
    EXPECT_EQ(io.error().to_string(), "io: error while reading the input");
}

// Hands out its text, then fails instead of reporting the end.
class FailingSource : public std::streambuf {
  public:
    // setg exposes the whole text as the get area, so reads succeed from memory until it is
    // drained and only then reach underflow.
    explicit FailingSource(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    // underflow throws instead of reporting EOF. std::istream catches exceptions from its buffer
    // and sets badbit unless badbit is in its exceptions mask.
    int_type underflow() override { throw std::runtime_error("connection reset"); }

  private:
    std::string text_;
};

// The document is complete, so the failure comes only when the reader looks past the closing
// bracket for trailing characters. The result must still be the io error, not success.
TEST(JsonReader, StreamFailureIsAnInputErrorNotATruncatedDocument) {
    FailingSource source(R"(["a", "b"])");
    std::istream in(&source);
    auto result = parse_json<std::vector<std::string>>(in);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), "io: error while reading the input");
}

// to_string appends " at line L column C" to the message. With line and column both 0 it prints
// the message alone.
TEST(JsonError, DisplayAddsPosition) {
    EXPECT_EQ((JsonError{"missing field `x`", 3, 14}).to_string(),
              "missing field `x` at line 3 column 14");
    EXPECT_EQ((JsonError{"io: gone", 0, 0}).to_string(), "io: gone");
}

}  // namespace
}  // namespace vaskor::cli
