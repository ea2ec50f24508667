#pragma once
// Loggers of the runtime; named after the module paths.

#include <spdlog/spdlog.h>

#include <memory>

namespace webview {

// "webview::bridge": page calls and their answers (names only, never values).
std::shared_ptr<spdlog::logger> bridge_log();
// "webview::runtime": start-up, windows, plug-ins.
std::shared_ptr<spdlog::logger> runtime_log();

}  // namespace webview
