/*
 * Builds the JSON answers for sign-in, picks the service token from the callback reply and defines
 * the JSON decoders for that reply. ordered_json keeps keys in insertion order, so a LoginResponse
 * serialises as success, data, error, with null for an absent data or error. Present data appears
 * as an object with type "vaskor" and the token.
 */
#include "commands/login_response.hpp"

namespace vaskor::commands {

nlohmann::ordered_json to_ordered_json(const ServiceCredentials& credentials) {
    nlohmann::ordered_json out;
    out["type"] = "vaskor";
    out["token"] = credentials.token;
    return out;
}

nlohmann::ordered_json to_ordered_json(const LoginResponse& response) {
    nlohmann::ordered_json out;
    out["success"] = response.success;
    out["data"] = response.data ? to_ordered_json(*response.data) : nlohmann::ordered_json();
    out["error"] =
        response.error ? cli::to_ordered_json(*response.error) : nlohmann::ordered_json();
    return out;
}

LoginResponse login_success(std::string token) {
    return {true, ServiceCredentials{std::move(token)}, std::nullopt};
}

// The first present field wins, in the order access_token, jwt, token, tokens; a reply holding
// both jwt "a" and token "b" gives "a".
std::optional<std::string> LoginCallbackResult::service_token() const {
    if (access_token) return access_token;
    if (jwt) return jwt;
    if (token) return token;
    if (tokens) return tokens->access_token;
    return std::nullopt;
}

}  // namespace vaskor::commands

namespace vaskor::cli {

commands::Tokens JsonDecoder<commands::Tokens>::decode(JsonReader& reader) {
    return decode_record<commands::Tokens>(reader,
                                           {"struct Tokens", "struct Tokens with 1 element"},
                                           field("access_token", &commands::Tokens::access_token));
}

commands::LoginCallbackResult JsonDecoder<commands::LoginCallbackResult>::decode(
    JsonReader& reader) {
    using R = commands::LoginCallbackResult;
    // Each field pairs a JSON key with the reply member it fills.
    return decode_record<R>(
        reader, {"struct LoginCallbackResult", "struct LoginCallbackResult with 4 elements"},
        field("access_token", &R::access_token), field("jwt", &R::jwt), field("token", &R::token),
        field("tokens", &R::tokens));
}

}  // namespace vaskor::cli
