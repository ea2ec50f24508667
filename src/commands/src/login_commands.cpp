/*
 * Runs the two sign-in commands and shapes their failures. vk_login goes through Microsoft
 * sign-in, emits the finishing progress event, trades the ID token with exchange_id_token and
 * picks the service token from the reply. vk_password_login gets a token straight from the browser
 * sign-in. Both end in signed_in, which stores the session on the host before answering success.
 * Both report errors through failure, which prints a masked copy and returns the full message in
 * the error body.
 */
#include "commands/login_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace vaskor::commands {

namespace {

// The JSON reader quotes the text values it refuses ("invalid type: string
// \"...\", expected ..."); a refused value of the exchange's reply may be a
// token, so the console copy of a message shows *** in its place.
std::string without_quoted_values(const std::string& message) {
    static constexpr std::string_view kMarker = "string \"";
    std::string out;
    std::size_t from = 0;
    while (true) {
        const auto start = message.find(kMarker, from);
        if (start == std::string::npos) break;
        out.append(message, from, start - from).append(kMarker).append("***");
        std::size_t end = start + kMarker.size();
        while (end < message.size() && message[end] != '"') end += message[end] == '\\' ? 2 : 1;
        // An escape in the last character can push end one past the message, so end is clamped to
        // the message size.
        from = std::min(end, message.size());
    }
    return out.append(message, from, std::string::npos);
}

LoginResponse failure(cli::ServiceErrorCode code, const std::string& message) {
    // Only the console copy is masked; the error body keeps the message as given.
    fmt::print(stderr, "vk_login failed: {}\n", without_quoted_values(message));
    return {false, std::nullopt, cli::new_error_body(code, message)};
}

LoginResponse signed_in(const CommandHost& host, const std::string& token) {
    host.store_session(token);
    return login_success(token);
}

}  // namespace

LoginResponse vk_login(const CommandHost& host, const CommandSettings& settings) {
    fmt::print(stderr, "vk_login\n");
    auto microsoft = auth::microsoft_sign_in(settings.microsoft_client_id, settings.sign_in);
    if (!microsoft) {
        return failure(cli::ServiceErrorCode::Other,
                       fmt::format("Microsoft sign-in failed: {}", microsoft.error()));
    }
    fmt::print(stderr, "received ms id token: {}\n", microsoft->id_token.has_value());
    // The progress event is sent as soon as Microsoft sign-in returns, before the ID token is
    // checked.
    host.emit(kLoginProgressEvent, "finishing");
    if (!microsoft->id_token) {
        return failure(cli::ServiceErrorCode::NotAuthorized,
                       "Microsoft sign-in did not return an ID token");
    }
    auto reply = exchange_id_token(*microsoft->id_token, settings.api_base);
    if (!reply) {
        return failure(cli::ServiceErrorCode::SendRequestError,
                       fmt::format("Vaskor login failed: {}", reply.error()));
    }
    auto token = reply->service_token();
    if (!token) return failure(cli::ServiceErrorCode::Other, "Vaskor login did not return a token");
    return signed_in(host, *token);
}

LoginResponse vk_password_login(const CommandHost& host, const CommandSettings& settings) {
    fmt::print(stderr, "vk_password_login\n");
    auto token = auth::browser_sign_in(settings.sign_in);
    if (!token) {
        return failure(cli::ServiceErrorCode::Other,
                       fmt::format("Password sign-in failed: {}", token.error()));
    }
    host.emit(kLoginProgressEvent, "finishing");
    return signed_in(host, *token);
}

}  // namespace vaskor::commands
