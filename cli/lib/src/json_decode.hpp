#pragma once
// Type-directed strict decoding on top of JsonReader.
//
// JsonDecoder<T>::decode(reader) reads one T or throws JsonReadError. Records
// are read with decode_record(): from an object (members in any order,
// unknown keys skipped, a repeated key refused, the first missing required
// field named) or from an array of the field values in declared order.
//
// Entry points returning values: parse_json<T>(text) and parse_json<T>(stream).

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json_error.hpp"
#include "json_reader.hpp"
#include "result.hpp"

namespace vaskor::cli {

template <class T, class Enable = void>
struct JsonDecoder;  // specialise with: static T decode(JsonReader&);

// --- scalars ---------------------------------------------------------------

template <>
struct JsonDecoder<bool> {
    static bool decode(JsonReader& reader);
};

template <>
struct JsonDecoder<std::string> {
    static std::string decode(JsonReader& reader);
};

template <>
struct JsonDecoder<std::uint32_t> {
    static std::uint32_t decode(JsonReader& reader);
};

template <>
struct JsonDecoder<std::uint64_t> {
    static std::uint64_t decode(JsonReader& reader);
};

template <>
struct JsonDecoder<double> {
    static double decode(JsonReader& reader);
};

// null or a missing member gives no value; anything else is read as T.
template <class T>
struct JsonDecoder<std::optional<T>> {
    static std::optional<T> decode(JsonReader& reader) {
        if (reader.peek() == JsonToken::Null) {
            reader.read_null();
            return std::nullopt;
        }
        return JsonDecoder<T>::decode(reader);
    }
};

template <class T>
struct JsonDecoder<std::vector<T>> {
    static std::vector<T> decode(JsonReader& reader) {
        if (reader.peek() != JsonToken::ArrayBegin) reader.invalid_type("a sequence");
        reader.begin_array();
        std::vector<T> out;
        while (reader.next_element()) out.push_back(JsonDecoder<T>::decode(reader));
        return out;
    }
};

// Reads a JSON string and hands it to `parse` (returning a Result whose error
// has a to_string display); a non-string is an invalid type naming `expecting`,
// a refused text a custom error carrying the parser's message.
template <class Parse>
auto decode_parsed_string(JsonReader& reader, std::string_view expecting, Parse&& parse) {
    if (reader.peek() != JsonToken::String) reader.invalid_type(expecting);
    const std::string text = reader.read_string();
    auto parsed = parse(text);
    if (!parsed) {
        if constexpr (std::is_convertible_v<decltype(parsed.error()), std::string>) {
            reader.fail(std::string(parsed.error()));
        } else {
            reader.fail(to_string(parsed.error()));
        }
    }
    return std::move(parsed).value();
}

// --- records ---------------------------------------------------------------

enum class FieldRule : std::uint8_t {
    Required,
    Optional,          // missing or null gives no value (member is std::optional)
    FalseWhenMissing,  // a boolean that reads false when missing; null refused
};

template <class Record, class Member>
struct Field {
    std::string_view name;
    Member Record::*member;
    FieldRule rule;
    Member (*read)(JsonReader&);  // reads the value
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// A field whose rule follows from its type: std::optional members are optional.
template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view name, Member Record::*member) {
    return {name, member,
            detail::IsOptional<Member>::value ? FieldRule::Optional : FieldRule::Required,
            &JsonDecoder<Member>::decode};
}

// A required field read by its own function instead of JsonDecoder<Member>.
template <class Record, class Member>
constexpr Field<Record, Member> field_read_by(std::string_view name, Member Record::*member,
                                              Member (*decode)(JsonReader&)) {
    return {name, member, FieldRule::Required, decode};
}

template <class Record>
constexpr Field<Record, bool> false_when_missing(std::string_view name, bool Record::*member) {
    return {name, member, FieldRule::FalseWhenMissing, &JsonDecoder<bool>::decode};
}

// The texts that the reader's type and length errors name for a record.
struct RecordNames {
    std::string_view expecting;        // e.g. "struct SimId"
    std::string_view expecting_array;  // e.g. "struct SimId with 2 elements"
};

template <class Record, class... Members>
Record decode_record(JsonReader& reader, RecordNames names,
                     const Field<Record, Members>&... fields) {
    constexpr std::size_t kCount = sizeof...(Members);
    Record out{};
    const auto token = reader.peek();
    if (token == JsonToken::ArrayBegin) {
        reader.begin_array();
        std::size_t read = 0;
        auto read_one = [&](const auto& f) {
            if (!reader.next_element()) reader.invalid_length(read, names.expecting_array);
            out.*(f.member) = f.read(reader);
            ++read;
        };
        (read_one(fields), ...);
        if (reader.next_element()) reader.fail("trailing characters");
        return out;
    }
    if (token != JsonToken::ObjectBegin) reader.invalid_type(names.expecting);
    reader.begin_object();
    std::array<bool, kCount> seen{};
    std::string key;
    while (reader.next_key(key)) {
        bool matched = false;
        std::size_t index = 0;
        auto try_one = [&](const auto& f) {
            if (!matched && key == f.name) {
                matched = true;
                if (seen[index]) reader.fail("duplicate field `" + std::string(f.name) + "`");
                seen[index] = true;
                out.*(f.member) = f.read(reader);
            }
            ++index;
        };
        (try_one(fields), ...);
        if (!matched) reader.skip_value();
    }
    std::size_t index = 0;
    auto settle = [&](const auto& f) {
        if (!seen[index] && f.rule == FieldRule::Required) {
            reader.fail("missing field `" + std::string(f.name) + "`");
        }
        ++index;
    };
    (settle(fields), ...);
    return out;
}

// --- enumerations of unit cases (a name, or {"Name": null}) -----------------

// Reads a case name given as a JSON string or as an object whose only key is
// the name and whose value is null. `names` lists the cases in order; the
// result is the index of the case.
std::size_t decode_unit_variant(JsonReader& reader, const std::string_view* names,
                                std::size_t count);

// "unknown variant `X`, expected one of `A`, `B`, `C`"
[[noreturn]] void fail_unknown_variant(JsonReader& reader, std::string_view given,
                                       const std::string_view* names, std::size_t count);

// --- entry points -----------------------------------------------------------

// Reads one T from the whole text; only white space may follow it.
template <class T>
Result<T, JsonError> parse_json(std::string_view text) {
    try {
        JsonReader reader(text);
        T value = JsonDecoder<T>::decode(reader);
        reader.finish();
        return value;
    } catch (const JsonReadError& failure) {
        return unexpected(failure.error());
    }
}

// Reads the whole stream and then decodes it as parse_json(text) does. An
// input failure is an error without a position.
Result<std::string, JsonError> read_whole_stream(std::istream& in);

template <class T>
Result<T, JsonError> parse_json(std::istream& in) {
    auto text = read_whole_stream(in);
    if (!text) return unexpected(std::move(text).error());
    return parse_json<T>(*text);
}

}  // namespace vaskor::cli
