#include <spdlog/spdlog.h>

#include "app/updater_registration.hpp"

namespace vaskor {

// Built when the updater plug-in is not part of the build: its commands are
// then answered "plugin updater not found".
void register_updater(webview::Builder&) {
    spdlog::warn("the updater plug-in is not part of this build");
}

}  // namespace vaskor
