#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace vaskor::cli {

// The logger named `target` (a module path such as "vaskor_cli::user_client"),
// made from the default logger's sinks and level when it does not exist yet.
std::shared_ptr<spdlog::logger> log_target(const std::string& target);

}  // namespace vaskor::cli
