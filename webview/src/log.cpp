#include "log.hpp"

#include <mutex>
#include <string>

namespace webview {
namespace {

std::shared_ptr<spdlog::logger> named(const std::string& name) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto existing = spdlog::get(name)) return existing;
    // Share the default logger's sinks so that one configuration from the
    // environment covers every module; initialize_logger applies the level
    // configured for this name.
    auto base = spdlog::default_logger();
    auto logger =
        std::make_shared<spdlog::logger>(name, base->sinks().begin(), base->sinks().end());
    spdlog::initialize_logger(logger);
    return logger;
}

}  // namespace

std::shared_ptr<spdlog::logger> bridge_log() {
    return named("webview::bridge");
}
std::shared_ptr<spdlog::logger> runtime_log() {
    return named("webview::runtime");
}

}  // namespace webview
