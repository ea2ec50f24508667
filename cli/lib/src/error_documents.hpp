#pragma once
// The service's error documents: the 401 body VkErrorBody and the JSON:API
// error list JsonApiErrorSerial.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_decode.hpp"
#include "uuid.hpp"

namespace vaskor::cli {

enum class ServiceErrorCode : std::uint8_t {
    LimitExceeded,
    OrgNotRegistered,
    NoPayment,
    NoCapacity,
    ModelAlreadyRunning,
    BudgetExceeded,
    RunArchived,
    TokenExpired,
    Expired,
    NotAuthorized,
    NoFile,
    NoSuchRun,
    TooLarge,
    Other,
    DbCapacity,
    UnknownForbidden,
    UnknownNotFound,
    UnknownStdError,
    UnknownWebError,
    SendRequestError,
    GetCustomerError,
    JsonPayloadError,
    PayloadError,
    DeserializationError,
};

inline constexpr std::size_t kServiceErrorCodeCount = 24;

// The bare variant name ("NoSuchRun"): display and debug form alike.
std::string_view to_string(ServiceErrorCode code);
// The code named exactly (case-sensitive) by `name`.
std::optional<ServiceErrorCode> service_error_code_from_name(std::string_view name);

struct VkErrorBody {
    Uuid id;
    ServiceErrorCode code = ServiceErrorCode::Other;
    std::string status;  // the HTTP status as digits, e.g. "400"
    std::string title;
    std::string detail;

    friend bool operator==(const VkErrorBody&, const VkErrorBody&) = default;
};

struct JsonApiErrorObject {
    Uuid id;
    std::uint16_t status = 0;  // 100..999
    std::string code;          // any text, not only ServiceErrorCode names
    std::string title;
    std::string detail;

    friend bool operator==(const JsonApiErrorObject&, const JsonApiErrorObject&) = default;
};

struct JsonApiErrorSerial {
    std::vector<JsonApiErrorObject> errors;

    friend bool operator==(const JsonApiErrorSerial&, const JsonApiErrorSerial&) = default;
};

// A new random id, the given code, status "400", the message as title and detail.
VkErrorBody new_error_body(ServiceErrorCode code, std::string_view message);

// The body as JSON with its keys in the order id, code, status, title, detail
// (for embedding in a larger answer), and as compact text.
nlohmann::ordered_json to_ordered_json(const VkErrorBody& body);
std::string write_error_body(const VkErrorBody& body);

Result<VkErrorBody, JsonError> parse_error_body(std::string_view text);
Result<JsonApiErrorSerial, JsonError> parse_error_document(std::string_view text);

// Debug forms: "JsonApiErrorSerial { errors: [JsonApiErrorObject { id: ...,
// status: 404, code: \"NoSuchRun\", title: \"...\", detail: \"...\" }] }".
std::string debug_string(const JsonApiErrorObject& entry);
std::string debug_string(const JsonApiErrorSerial& document);

template <>
struct JsonDecoder<ServiceErrorCode> {
    static ServiceErrorCode decode(JsonReader& reader);
};

template <>
struct JsonDecoder<VkErrorBody> {
    static VkErrorBody decode(JsonReader& reader);
};

template <>
struct JsonDecoder<JsonApiErrorObject> {
    static JsonApiErrorObject decode(JsonReader& reader);
};

template <>
struct JsonDecoder<JsonApiErrorSerial> {
    static JsonApiErrorSerial decode(JsonReader& reader);
};

}  // namespace vaskor::cli
