#pragma once

#include <nlohmann/json.hpp>

namespace vaskor::updater {

// The updater settings this program was built with (the CMake cache variables
// VASKOR_UPDATER_ENDPOINT, VASKOR_UPDATER_PUBKEY and
// VASKOR_UPDATER_WINDOWS_INSTALL_MODE), in the form the application context
// holds under plugins["updater"]:
// {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "..."}}.
nlohmann::json compiled_in_settings();

}  // namespace vaskor::updater
