/*
 * Wraps the three build-time updater values as settings JSON, whose endpoint list holds exactly
 * one URL.
 */
#include "updater/compiled_settings.hpp"

namespace vaskor::updater {

nlohmann::json compiled_in_settings() {
    return {
        {"endpoints", nlohmann::json::array({VASKOR_UPDATER_ENDPOINT})},
        {"pubkey", VASKOR_UPDATER_PUBKEY},
        {"windows", {{"installMode", VASKOR_UPDATER_WINDOWS_INSTALL_MODE}}},
    };
}

}  // namespace vaskor::updater
