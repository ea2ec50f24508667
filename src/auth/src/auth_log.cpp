#include "auth/auth_log.hpp"

#include <mutex>

namespace vaskor::auth {

std::shared_ptr<spdlog::logger> auth_log() {
    static constexpr const char* kName = "vaskor_client::auth::authflow";
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto existing = spdlog::get(kName)) return existing;
    // Share the default logger's sinks so that the configuration read from
    // the environment covers this target too.
    auto base = spdlog::default_logger();
    auto logger =
        std::make_shared<spdlog::logger>(kName, base->sinks().begin(), base->sinks().end());
    spdlog::initialize_logger(logger);
    return logger;
}

}  // namespace vaskor::auth
