/*
 * Decodes JSON primitives and unit enum cases from a pull reader. Each decoder peeks at the next
 * token, reports a mismatch through the reader's invalid_type or fail, then consumes the value.
 * read_whole_stream gathers an istream into one string for parsing.
 */
#include "json_decode.hpp"

#include <iterator>
#include <limits>

namespace vaskor::cli {

bool JsonDecoder<bool>::decode(JsonReader& reader) {
    const auto token = reader.peek();
    // Only true or false pass; a string "true" is reported as an invalid type expecting a boolean.
    if (token != JsonToken::True && token != JsonToken::False) reader.invalid_type("a boolean");
    return reader.read_bool();
}

std::string JsonDecoder<std::string>::decode(JsonReader& reader) {
    if (reader.peek() != JsonToken::String) reader.invalid_type("a string");
    return reader.read_string();
}

namespace {

std::uint64_t decode_unsigned(JsonReader& reader, std::uint64_t maximum, std::string_view name) {
    if (reader.peek() != JsonToken::Number) reader.invalid_type(name);
    const auto number = reader.read_number();
    switch (number.kind) {
        case JsonNumber::Kind::Unsigned:
            // The maximum caps the shared 64-bit value for each target: 4294967296 fails as an
            // invalid value for u32 but passes as u64.
            if (number.unsigned_value > maximum) reader.invalid_value(number.describe(), name);
            return number.unsigned_value;
        case JsonNumber::Kind::Negative:
            reader.invalid_value(number.describe(), name);
        // A number read as Float drops to the type error after the switch, e.g. 1.5 for a u64.
        case JsonNumber::Kind::Float:
            break;
    }
    reader.fail("invalid type: " + number.describe() + ", expected " + std::string(name));
}

}  // namespace

std::uint32_t JsonDecoder<std::uint32_t>::decode(JsonReader& reader) {
    return static_cast<std::uint32_t>(
        decode_unsigned(reader, std::numeric_limits<std::uint32_t>::max(), "u32"));
}

std::uint64_t JsonDecoder<std::uint64_t>::decode(JsonReader& reader) {
    return decode_unsigned(reader, std::numeric_limits<std::uint64_t>::max(), "u64");
}

double JsonDecoder<double>::decode(JsonReader& reader) {
    if (reader.peek() != JsonToken::Number) reader.invalid_type("f64");
    return reader.read_number().float_value;
}

void fail_unknown_variant(JsonReader& reader, std::string_view given, const std::string_view* names,
                          std::size_t count) {
    std::string message = "unknown variant `";
    message.append(given).append("`, expected ");
    // Example: given "x" with names a and b gives "unknown variant `x`, expected one of `a`, `b`";
    // a single name drops "one of".
    if (count != 1) message += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) message += ", ";
        message.append("`").append(names[i]).append("`");
    }
    reader.fail(std::move(message));
}

namespace {

std::size_t find_variant(JsonReader& reader, const std::string& name, const std::string_view* names,
                         std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Names match exactly, with case, and the index of the first match is the result.
        if (names[i] == name) return i;
    }
    fail_unknown_variant(reader, name, names, count);
}

}  // namespace

// Accepts either the bare name, as "Red", or an object holding the name with null, as {"Red":
// null}; both give the index of Red in names.
std::size_t decode_unit_variant(JsonReader& reader, const std::string_view* names,
                                std::size_t count) {
    const auto token = reader.peek();
    if (token == JsonToken::String) return find_variant(reader, reader.read_string(), names, count);
    if (token != JsonToken::ObjectBegin) reader.invalid_type("variant identifier");
    reader.begin_object();
    std::string key;
    // An empty object has no key to name a case.
    if (!reader.next_key(key)) reader.fail("expected value");
    const std::size_t index = find_variant(reader, key, names, count);
    // A unit case carries null as its value.
    if (reader.peek() != JsonToken::Null) reader.invalid_type("unit variant");
    reader.read_null();
    // A second key after the case ends decoding with "expected `}`".
    if (reader.peek() != JsonToken::ObjectEnd) {
        if (reader.peek() == JsonToken::End) reader.fail("EOF while parsing an object");
        reader.fail("expected `}`");
    }
    std::string ignored;
    reader.next_key(ignored);  // consumes the closing brace
    return index;
}

Result<std::string, JsonError> read_whole_stream(std::istream& in) {
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // A short final read sets failbit, so its bytes are kept before the loop stops.
        if (!in) break;
    }
    // A failing source sets badbit (end of input only sets eof and fail).
    if (in.bad()) return unexpected(JsonError{"io: error while reading the input"});
    return text;
}

}  // namespace vaskor::cli
