/*
 * Maps ServiceErrorCode values to their names and back through one table indexed by the enum's
 * value. It builds, writes and parses the service's error bodies, and renders JSON:API error lists
 * in a readable debug form. Parsing goes through parse_json into the JsonDecoder specializations
 * at the end of the file, which read records field by field with decode_record. The status of a
 * JSON:API entry is read by decode_http_status. Writing builds an ordered JSON object, so the keys
 * come out in a fixed order.
 */
#include "error_documents.hpp"

#include <array>
#include <cstdio>

#include "utf8.hpp"
#include "value_json.hpp"

namespace vaskor::cli {

namespace {

// The position of each name is its enum value: to_string indexes by the value, and the name lookup
// and the decoder cast an index back to a code. This order must therefore match ServiceErrorCode
// entry for entry.
constexpr std::array<std::string_view, kServiceErrorCodeCount> kCodeNames{
    "LimitExceeded",
    "OrgNotRegistered",
    "NoPayment",
    "NoCapacity",
    "ModelAlreadyRunning",
    "BudgetExceeded",
    "RunArchived",
    "TokenExpired",
    "Expired",
    "NotAuthorized",
    "NoFile",
    "NoSuchRun",
    "TooLarge",
    "Other",
    "DbCapacity",
    "UnknownForbidden",
    "UnknownNotFound",
    "UnknownStdError",
    "UnknownWebError",
    "SendRequestError",
    "GetCustomerError",
    "JsonPayloadError",
    "PayloadError",
    "DeserializationError",
};

// The "expected" wording shared by every error that decode_http_status raises.
constexpr std::string_view kHttpStatusExpecting = "a http status code";

// A JSON number from 100 to 999, or a text of three digits whose first is 1-9.
std::uint16_t decode_http_status(JsonReader& reader) {
    const auto token = reader.peek();
    // In the number branch, a float is rejected as the wrong type, and a negative number or an
    // integer outside 100..999 as an invalid value. For example, 404 passes and 42 fails.
    if (token == JsonToken::Number) {
        const auto number = reader.read_number();
        if (number.kind == JsonNumber::Kind::Float) {
            reader.fail("invalid type: " + number.describe() + ", expected " +
                        std::string(kHttpStatusExpecting));
        }
        if (number.kind == JsonNumber::Kind::Negative || number.unsigned_value < 100 ||
            number.unsigned_value > 999) {
            reader.invalid_value(number.describe(), kHttpStatusExpecting);
        }
        return static_cast<std::uint16_t>(number.unsigned_value);
    }
    if (token != JsonToken::String) reader.invalid_type(kHttpStatusExpecting);
    const std::string text = reader.read_string();
    // A first digit of 1-9 keeps text in the same 100..999 range as numbers. "404" gives
    // 4*100+0*10+4 = 404, while "040" and "4040" are rejected.
    const bool valid = text.size() == 3 && text[0] >= '1' && text[0] <= '9' && text[1] >= '0' &&
                       text[1] <= '9' && text[2] >= '0' && text[2] <= '9';
    if (!valid) reader.invalid_value("string \"" + text + "\"", kHttpStatusExpecting);
    return static_cast<std::uint16_t>((text[0] - '0') * 100 + (text[1] - '0') * 10 +
                                      (text[2] - '0'));
}

// A text in double quotes with backslash escapes for the quote, the
// backslash and control characters.
std::string debug_quoted(std::string_view text) {
    // Works one decoded character at a time, so escapes apply to whole characters and multi-byte
    // characters are copied as their original bytes.
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = utf8::decode_at(text, at);
        const char32_t c = decoded.character;
        switch (c) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out.append(text.substr(at, decoded.length));
                }
        }
        at += decoded.length;
    }
    out += '"';
    return out;
}

}  // namespace

std::string_view to_string(ServiceErrorCode code) {
    // Indexes the table without a check, so the code must be one of the enum's named values.
    return kCodeNames[static_cast<std::size_t>(code)];
}

std::optional<ServiceErrorCode> service_error_code_from_name(std::string_view name) {
    // A linear, case-sensitive search; the index of the match is the enum value because the table
    // follows the enum's order.
    for (std::size_t i = 0; i < kCodeNames.size(); ++i) {
        if (kCodeNames[i] == name) return static_cast<ServiceErrorCode>(i);
    }
    return std::nullopt;
}

VkErrorBody new_error_body(ServiceErrorCode code, std::string_view message) {
    // Title and detail each get their own copy of the same message.
    return VkErrorBody{new_v4_uuid(), code, "400", std::string(message), std::string(message)};
}

nlohmann::ordered_json to_ordered_json(const VkErrorBody& body) {
    nlohmann::ordered_json json;
    // The id is written in Uuid's text form and the code by its table name, not by its number.
    json["id"] = to_string(body.id);
    json["code"] = std::string(to_string(body.code));
    json["status"] = body.status;
    json["title"] = body.title;
    json["detail"] = body.detail;
    return json;
}

std::string write_error_body(const VkErrorBody& body) {
    // Texts that are not UTF-8 (only possible for a message built by hand)
    // are written with U+FFFD rather than failing the whole answer.
    return to_ordered_json(body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<VkErrorBody, JsonError> parse_error_body(std::string_view text) {
    return parse_json<VkErrorBody>(text);
}

Result<JsonApiErrorSerial, JsonError> parse_error_document(std::string_view text) {
    return parse_json<JsonApiErrorSerial>(text);
}

std::string debug_string(const JsonApiErrorObject& entry) {
    // The id and the numeric status are written bare, and the three texts are quoted and escaped
    // through debug_quoted.
    return "JsonApiErrorObject { id: " + to_string(entry.id) +
           ", status: " + std::to_string(entry.status) + ", code: " + debug_quoted(entry.code) +
           ", title: " + debug_quoted(entry.title) + ", detail: " + debug_quoted(entry.detail) +
           " }";
}

std::string debug_string(const JsonApiErrorSerial& document) {
    std::string out = "JsonApiErrorSerial { errors: [";
    for (std::size_t i = 0; i < document.errors.size(); ++i) {
        // The separator goes only between entries, so an empty list gives "JsonApiErrorSerial {
        // errors: [] }".
        if (i > 0) out += ", ";
        out += debug_string(document.errors[i]);
    }
    out += "] }";
    return out;
}

ServiceErrorCode JsonDecoder<ServiceErrorCode>::decode(JsonReader& reader) {
    // decode_unit_variant matches the text against the table and returns its index, which is cast
    // back to the enum.
    return static_cast<ServiceErrorCode>(
        decode_unit_variant(reader, kCodeNames.data(), kCodeNames.size()));
}

VkErrorBody JsonDecoder<VkErrorBody>::decode(JsonReader& reader) {
    using B = VkErrorBody;
    // Here status is read as plain text, so both "400" and any other string are kept as given.
    // JsonApiErrorObject instead routes its status through decode_http_status.
    return decode_record<B>(reader, {"struct VkErrorBody", "struct VkErrorBody with 5 elements"},
                            field("id", &B::id), field("code", &B::code),
                            field("status", &B::status), field("title", &B::title),
                            field("detail", &B::detail));
}

JsonApiErrorObject JsonDecoder<JsonApiErrorObject>::decode(JsonReader& reader) {
    using O = JsonApiErrorObject;
    // field_read_by puts decode_http_status in place of the default decoder for status, so both
    // 404 and "404" are accepted and stored as the number 404.
    return decode_record<O>(
        reader, {"struct JsonApiErrorObject", "struct JsonApiErrorObject with 5 elements"},
        field("id", &O::id), field_read_by("status", &O::status, decode_http_status),
        field("code", &O::code), field("title", &O::title), field("detail", &O::detail));
}

JsonApiErrorSerial JsonDecoder<JsonApiErrorSerial>::decode(JsonReader& reader) {
    // The record has only the errors field, which is why its description names one element.
    return decode_record<JsonApiErrorSerial>(
        reader, {"struct JsonApiErrorSerial", "struct JsonApiErrorSerial with 1 element"},
        field("errors", &JsonApiErrorSerial::errors));
}

}  // namespace vaskor::cli
