#pragma once
// The two browser sign-in commands and the service's id-token exchange.

#include <string>

#include "commands/command_host.hpp"
#include "commands/command_settings.hpp"
#include "commands/login_response.hpp"
#include "result.hpp"

namespace vaskor::commands {

inline constexpr const char* kLoginProgressEvent = "vk-login-progress";

// Microsoft sign-in, then the id-token exchange; installs the client on
// success. Always answers a LoginResponse.
LoginResponse vk_login(const CommandHost& host, const CommandSettings& settings);

// The service's own sign-in page; installs the client on success.
LoginResponse vk_password_login(const CommandHost& host, const CommandSettings& settings);

// POSTs the id token to "{api_base}/auth/client/callback" and reads the
// reply. The error is the HTTP client's or the JSON reader's text.
Result<LoginCallbackResult, std::string> exchange_id_token(const std::string& id_token,
                                                           const std::string& api_base);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a
// space becomes '+', every other byte a percent escape.
std::string form_urlencode(std::string_view text);

}  // namespace vaskor::commands
