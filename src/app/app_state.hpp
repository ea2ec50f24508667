#pragma once
// The shell's shared state: the signed-in service client.

#include <optional>
#include <shared_mutex>
#include <string>

#include "commands/login_response.hpp"
#include "json_api_client.hpp"

namespace vaskor {

// One per process, registered as managed state. Readers share the lock, a
// writer excludes everybody; the lock is held only to swap or copy the
// value, never across network or disk work. Nothing done under the write
// lock can fail (a move and a drop), so the lock is never left "poisoned".
class AppState {
  public:
    // Puts `client` in place of the installed one (which is dropped while the
    // lock is held).
    void replace(cli::UserClient client);
    // A copy of the installed client (sharing its HTTP agent), or none.
    [[nodiscard]] std::optional<cli::UserClient> copy() const;

  private:
    mutable std::shared_mutex mutex_;
    std::optional<cli::UserClient> client_;
};

// The service API base that every client built by the shell receives.
std::string default_api_base();

// A client for `token` with the default API base (never the environment's).
cli::UserClient client_for(const std::string& token);

// Installs a client for `token`, writes "login succeeded" to standard error
// and answers success carrying the token.
commands::LoginResponse store_session(AppState& state, const std::string& token);

// A copy of the installed client, or none.
std::optional<cli::UserClient> current_client(const AppState& state);

}  // namespace vaskor
