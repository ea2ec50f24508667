#pragma once
// What the commands need from the running application: sending events to
// the pages and the signed-in client kept in the application state.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json_api_client.hpp"

namespace vaskor::commands {

class CommandHost {
  public:
    virtual ~CommandHost() = default;

    // Sends `event` with `payload` to every page; false when it could not be
    // sent.
    virtual bool emit(std::string_view event, const nlohmann::json& payload) const = 0;
    // The same with a payload of ready JSON text, which the pages receive as
    // written (member order kept); false when it is not JSON.
    virtual bool emit_text(std::string_view event, std::string json_text) const = 0;

    // Installs a client for `token` after a sign-in and writes "login
    // succeeded" to standard error.
    virtual void store_session(const std::string& token) const = 0;

    // Installs a client for `token` silently (set_vk_creds).
    virtual void set_credentials(const std::string& token) const = 0;

    // A copy of the installed client, or none.
    virtual std::optional<cli::UserClient> current_client() const = 0;
};

}  // namespace vaskor::commands
