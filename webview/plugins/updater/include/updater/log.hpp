#pragma once

#include <spdlog/spdlog.h>

#include <memory>

namespace vaskor::updater {

// The updater's logger, "webview::updater", writing to the default logger's
// sinks at the level configured for that name.
std::shared_ptr<spdlog::logger> updater_log();

}  // namespace vaskor::updater
