#pragma once
// The sign-in commands' answer to the pages, and the reply of the service's
// id-token exchange.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "error_documents.hpp"
#include "json_decode.hpp"

namespace vaskor::commands {

// The credential record handed to the pages: {"type":"vaskor","token":...}.
struct ServiceCredentials {
    std::string token;
};

// {"success":..., "data":..., "error":...}; data is present exactly on
// success, error exactly on failure.
struct LoginResponse {
    bool success = false;
    std::optional<ServiceCredentials> data;
    std::optional<cli::VkErrorBody> error;
};

nlohmann::ordered_json to_ordered_json(const ServiceCredentials& credentials);
nlohmann::ordered_json to_ordered_json(const LoginResponse& response);

// Success carrying the token.
LoginResponse login_success(std::string token);

struct Tokens {
    std::string access_token;
};

struct LoginCallbackResult {
    std::optional<std::string> access_token;
    std::optional<std::string> jwt;
    std::optional<std::string> token;
    std::optional<Tokens> tokens;

    // The first of access_token, jwt, token and tokens.access_token that is
    // present (an empty text counts as present).
    std::optional<std::string> service_token() const;
};

}  // namespace vaskor::commands

namespace vaskor::cli {

template <>
struct JsonDecoder<commands::Tokens> {
    static commands::Tokens decode(JsonReader& reader);
};

template <>
struct JsonDecoder<commands::LoginCallbackResult> {
    static commands::LoginCallbackResult decode(JsonReader& reader);
};

}  // namespace vaskor::cli
