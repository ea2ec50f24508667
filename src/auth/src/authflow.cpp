/*
 * Runs the two browser sign-ins, each with the same steps. It draws a random state, starts a
 * loopback listener that becomes the waiting sign-in, builds a URL whose redirect address is that
 * listener, opens the browser after a pause and waits for the posted form. browser_sign_in returns
 * the form's token field. microsoft_sign_in also draws a PKCE verifier and sends its S256
 * challenge in the authorize URL, then returns the redirect address, the verifier and any id_token
 * field. Each step's failure comes back as a text error; draw_verifier turns a runtime_error from
 * random_verifier into one.
 */
#include "auth/authflow.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <thread>
#include <variant>

#include "auth/build_settings.hpp"
#include "auth/callback_listener.hpp"
#include "auth/percent_codec.hpp"
#include "auth/pkce.hpp"

namespace vaskor::auth {

namespace {

// The state and the verifier are both drawn by random_verifier with these lengths; 43 and 128 are
// the shortest and longest verifier lengths PKCE allows.
constexpr std::size_t kStateLength = 43;
constexpr std::size_t kVerifierLength = 128;
// The whole scope is percent-encoded as one query value, spaces included.
constexpr std::string_view kScope = "openid profile email offline_access User.Read";

// Starts the listener for the callback that carries `state`, as the waiting
// sign-in of `settings`.
Result<std::shared_ptr<SignInListener>, std::string> start_listener(
    std::string state, const SignInSettings& settings) {
    auto started = SignInListener::start(std::move(state), settings.request_time_limit);
    if (!started) return unexpected(started.error());
    std::shared_ptr<SignInListener> listener = std::move(*started);
    // begin() makes this listener the waiting one and stops an older one that still waits; without
    // settings.waiting there is no such turn-taking.
    if (settings.waiting) settings.waiting->begin(listener);
    return listener;
}

// Pauses, opens the browser on `url` and waits for the callback.
Result<CallbackFields, std::string> open_and_wait(SignInListener& listener, const std::string& url,
                                                  const SignInSettings& settings) {
    std::this_thread::sleep_for(settings.pause_before_browser);
    auto opened = settings.open_browser(url);
    // A browser that cannot be opened will never post, so the servers are stopped at once instead
    // of waiting out browser_wait.
    if (!opened) {
        listener.stop();
        return unexpected(
            fmt::format("could not open the browser to sign in: {}", opened.error().message));
    }
    WaitOutcome outcome = listener.wait(settings.browser_wait);
    // The fields are checked first, so a callback that arrived is used even if the wait also ended
    // another way.
    if (auto* fields = std::get_if<CallbackFields>(&outcome)) return std::move(*fields);
    if (std::holds_alternative<WaitTimedOut>(outcome)) {
        return unexpected(std::string("timed out waiting for the browser sign-in"));
    }
    if (std::holds_alternative<WaitReplaced>(outcome)) {
        return unexpected(std::string("the sign-in was replaced by a newer sign-in"));
    }
    if (std::holds_alternative<WaitCancelled>(outcome)) {
        return unexpected(std::string("the sign-in was cancelled"));
    }
    // Any other outcome ends here, such as the channel closing without fields.
    return unexpected(std::string("the sign-in listener stopped unexpectedly"));
}

Result<std::string, std::string> draw_verifier(std::size_t length) {
    try {
        return random_verifier(length);
    } catch (const std::runtime_error& error) {
        return unexpected(std::string(error.what()));
    }
}

}  // namespace

SignInSettings SignInSettings::defaults() {
    SignInSettings settings;
    settings.website_origin = kWebsiteOrigin;
    settings.microsoft_host = kMicrosoftLoginHost;
    settings.nonce = kMicrosoftNonce;
    return settings;
}

std::string service_login_url(std::string_view website_origin, std::string_view redirect_uri,
                              std::string_view state) {
    return fmt::format("{}/login?redirect_uri={}&state={}", website_origin,
                       percent_encode(redirect_uri), percent_encode(state));
}

std::string microsoft_authorize_url(std::string_view microsoft_host, std::string_view client_id,
                                    std::string_view redirect_uri, std::string_view challenge,
                                    std::string_view nonce, std::string_view state) {
    return fmt::format(
        "https://{}/common/oauth2/v2.0/authorize?client_id={}&response_mode={}&response_type={}"
        "&redirect_uri={}&code_challenge={}&code_challenge_method={}&scope={}&nonce={}"
        "&prompt={}&state={}",
        microsoft_host, client_id, "form_post", percent_encode("id_token"),
        percent_encode(redirect_uri), challenge, "S256", percent_encode(kScope), nonce,
        "select_account", percent_encode(state));
}

Result<std::string, std::string> browser_sign_in(const SignInSettings& settings) {
    auto state = draw_verifier(kStateLength);
    if (!state) return unexpected(state.error());
    // The state is copied into the listener, which compares it with the posted one; this copy
    // still goes into the URL.
    auto listener = start_listener(*state, settings);
    if (!listener) return unexpected(listener.error());
    const std::string url =
        service_login_url(settings.website_origin, (*listener)->redirect_uri(), *state);
    auto fields = open_and_wait(**listener, url, settings);
    if (!fields) return unexpected(fields.error());
    const auto token = fields->find("token");
    // A missing token and an empty one are both errors, so the caller never gets an empty token.
    if (token == fields->end() || token->second.empty()) {
        return unexpected(std::string("the sign-in didn't return a token"));
    }
    return token->second;
}

Result<MicrosoftSignIn, std::string> microsoft_sign_in(std::string_view client_id,
                                                       const SignInSettings& settings) {
    auto verifier = draw_verifier(kVerifierLength);
    if (!verifier) return unexpected(verifier.error());
    // Only the challenge leaves in the URL; the verifier itself is returned to the caller in the
    // result.
    const std::string challenge = s256_challenge(*verifier);
    // A fresh state ties the form post to this request: without it any
    // local process could post an ID token of another account.
    auto state = draw_verifier(kStateLength);
    if (!state) return unexpected(state.error());
    auto listener = start_listener(*state, settings);
    if (!listener) return unexpected(listener.error());
    const std::string redirect_uri = (*listener)->redirect_uri();
    const std::string url = microsoft_authorize_url(
        settings.microsoft_host, client_id, redirect_uri, challenge, settings.nonce, *state);
    auto fields = open_and_wait(**listener, url, settings);
    if (!fields) return unexpected(fields.error());

    // A missing id_token is not an error here: the result keeps nullopt and the caller decides.
    MicrosoftSignIn result{redirect_uri, std::nullopt, std::move(*verifier)};
    if (auto id_token = fields->find("id_token"); id_token != fields->end()) {
        result.id_token = std::move(id_token->second);
    }
    return result;
}

}  // namespace vaskor::auth
