/*
 * Returns the updater's named logger, cloning spdlog's default on first use; the mutex stops
 * concurrent first calls registering it twice.
 */
#include "updater/log.hpp"

#include <mutex>

namespace vaskor::updater {

std::shared_ptr<spdlog::logger> updater_log() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto existing = spdlog::get("webview::updater")) return existing;
    auto logger = spdlog::default_logger()->clone("webview::updater");
    spdlog::initialize_logger(logger);
    return logger;
}

}  // namespace vaskor::updater
