/*
 * Returns the spdlog logger with a given name, cloning the default logger when none exists. The
 * lookup is repeated under a static mutex, and a name registered elsewhere in the meantime is
 * returned instead.
 */
#include "log_target.hpp"

#include <spdlog/spdlog.h>

#include <mutex>

namespace vaskor::cli {

std::shared_ptr<spdlog::logger> log_target(const std::string& target) {
    if (auto existing = spdlog::get(target)) return existing;
    static std::mutex creating;
    std::lock_guard lock(creating);
    if (auto existing = spdlog::get(target)) return existing;
    auto logger = spdlog::default_logger()->clone(target);
    try {
        spdlog::initialize_logger(logger);
    } catch (const spdlog::spdlog_ex&) {
        // Registered by other code in the meantime: use that one.
        if (auto existing = spdlog::get(target)) return existing;
    }
    return logger;
}

}  // namespace vaskor::cli
