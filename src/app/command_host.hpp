#pragma once
// What the commands reach of the running application: events to the pages
// and the client in AppState.

#include <memory>

#include "app/app_state.hpp"
#include "commands/command_host.hpp"
#include "webview/app_handle.hpp"

namespace vaskor {

// Gives each command access to the application handle for events and to the shared AppState. main
// creates one for each invocation.
class AppCommandHost : public commands::CommandHost {
  public:
    AppCommandHost(webview::AppHandle app, std::shared_ptr<AppState> state)
        : app_(std::move(app)), state_(std::move(state)) {}

    bool emit(std::string_view event, const nlohmann::json& payload) const override {
        return app_.emit(event, payload);
    }
    bool emit_text(std::string_view event, std::string json_text) const override {
        return app_.emit_text(event, std::move(json_text));
    }
    // Writes "login succeeded" and builds a login response through vaskor::store_session; this
    // override discards that response.
    void store_session(const std::string& token) const override {
        vaskor::store_session(*state_, token);
    }
    // Installs a client for the token without the log line or response that store_session
    // produces.
    void set_credentials(const std::string& token) const override {
        state_->replace(client_for(token));
    }
    std::optional<cli::UserClient> current_client() const override {
        return vaskor::current_client(*state_);
    }

  private:
    webview::AppHandle app_;
    std::shared_ptr<AppState> state_;
};

}  // namespace vaskor
