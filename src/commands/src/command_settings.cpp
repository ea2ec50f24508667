/*
 * Fills the compiled-in values: the Microsoft client id and API base from build constants, while
 * sign_in and check_tool keep their member initializers.
 */
#include "commands/command_settings.hpp"

#include "auth/build_settings.hpp"
#include "json_api_client.hpp"

namespace vaskor::commands {

CommandSettings CommandSettings::defaults() {
    CommandSettings settings;
    settings.microsoft_client_id = auth::kMicrosoftClientId;
    settings.api_base = std::string(cli::built_in_api_base());
    return settings;
}

}  // namespace vaskor::commands
