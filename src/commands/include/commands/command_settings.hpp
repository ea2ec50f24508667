#pragma once
// Build settings and timings that the commands use; tests point the
// endpoints at 127.0.0.1 and shorten the waits.

#include <string>

#include "auth/authflow.hpp"

namespace vaskor::commands {

struct CommandSettings {
    auth::SignInSettings sign_in = auth::SignInSettings::defaults();
    // The application's client id for Microsoft sign-in.
    std::string microsoft_client_id;
    // The service API base of the id-token exchange (no trailing slash).
    std::string api_base;
    // The FDS check tool that get_json runs.
    std::string check_tool = "fds-verify.cmd";

    // The compiled-in values.
    static CommandSettings defaults();
};

}  // namespace vaskor::commands
