/*
 * Keeps the signed-in client behind a reader-writer lock and provides the helpers that build a
 * client for a token and install it.
 */
#include "app/app_state.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace vaskor {

void AppState::replace(cli::UserClient client) {
    // The exclusive lock stops any copy from reading while the optional is being replaced.
    std::unique_lock lock(mutex_);
    client_ = std::move(client);
}

std::optional<cli::UserClient> AppState::copy() const {
    // Shared locking lets copies run at the same time. The result is returned by value, so callers
    // use it after the lock is released.
    std::shared_lock lock(mutex_);
    return client_;
}

std::string default_api_base() {
    return std::string(cli::built_in_api_base());
}

cli::UserClient client_for(const std::string& token) {
    // The base URL is always set from the built-in value, so two clients for the same token point
    // at the same service.
    cli::UserClient client(cli::Credentials{token});
    client.set_base_url(default_api_base());
    return client;
}

commands::LoginResponse store_session(AppState& state, const std::string& token) {
    state.replace(client_for(token));
    std::fputs("login succeeded\n", stderr);
    return commands::login_success(token);
}

std::optional<cli::UserClient> current_client(const AppState& state) {
    return state.copy();
}

}  // namespace vaskor
