#pragma once
// The two browser sign-ins: the service's own "/login" page, and Microsoft's
// sign-in with PKCE. Each binds a loopback listener, opens the browser on an
// authorisation URL whose redirect URI points at it, and waits for the
// callback's form fields.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/open_browser.hpp"
#include "auth/waiting_sign_in.hpp"
#include "result.hpp"

namespace vaskor::auth {

// Compiled-in endpoints and the timings of a flow. defaults() holds the build
// settings; tests replace any of them.
struct SignInSettings {
    // Origin of the maker's web site, e.g. "https://vaskor.com" (no slash).
    std::string website_origin;
    // Sign-in host of the Microsoft identity platform.
    std::string microsoft_host;
    // The fixed nonce of the Microsoft request (four decimal digits).
    std::string nonce;
    // The longest wait for the browser's callback.
    std::chrono::milliseconds browser_wait = std::chrono::seconds(300);
    // Pause between starting the listener and opening the browser.
    std::chrono::milliseconds pause_before_browser = std::chrono::seconds(1);
    // The longest time one request to the listener may take to arrive.
    std::chrono::milliseconds request_time_limit = std::chrono::seconds(10);
    // Shared by the copies of these settings: a flow started with them ends
    // the wait of an earlier one still waiting.
    std::shared_ptr<WaitingSignIn> waiting = std::make_shared<WaitingSignIn>();
    // Opens the authorisation URL.
    std::function<Result<bool, IoError>(const std::string& url)> open_browser = auth::open_browser;

    static SignInSettings defaults();
};

struct MicrosoftSignIn {
    std::string redirect_uri;
    // The callback's "id_token" field; present (maybe empty) whenever the
    // field was posted.
    std::optional<std::string> id_token;
    // The 128-character PKCE verifier of this request.
    std::string code_verifier;
};

// The service's sign-in page; answers the service token (never empty) or an
// error text. Only a callback that carries the request's state is taken; a
// flow replaced by a newer one ends with "the sign-in was replaced by a newer
// sign-in", one cancelled (WaitingSignIn::cancel) with "the sign-in was
// cancelled".
Result<std::string, std::string> browser_sign_in(const SignInSettings& settings);

// Microsoft's sign-in for the application registered as `client_id`. Only a
// form post that carries back the request's state is taken.
Result<MicrosoftSignIn, std::string> microsoft_sign_in(std::string_view client_id,
                                                       const SignInSettings& settings);

// The URL of each flow, given the listener's redirect URI.
std::string service_login_url(std::string_view website_origin, std::string_view redirect_uri,
                              std::string_view state);
std::string microsoft_authorize_url(std::string_view microsoft_host, std::string_view client_id,
                                    std::string_view redirect_uri, std::string_view challenge,
                                    std::string_view nonce, std::string_view state);

}  // namespace vaskor::auth
