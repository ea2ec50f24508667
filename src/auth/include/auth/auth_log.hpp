#pragma once
// The logger of the sign-in flows: "vaskor_client::auth::authflow".

#include <spdlog/spdlog.h>

#include <memory>

namespace vaskor::auth {

std::shared_ptr<spdlog::logger> auth_log();

}  // namespace vaskor::auth
