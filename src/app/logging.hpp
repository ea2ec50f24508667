#pragma once
// Logging configured from the environment.

#include <optional>
#include <string>

namespace vaskor {

// VASKOR_LOG: filter directives, e.g. "info" or "warn,webview::bridge=debug"
// (a level for every logger, then levels per logger name). Without it only
// errors are written.
inline constexpr const char* kLogFilterVariable = "VASKOR_LOG";
// VASKOR_LOG_STYLE: "auto" (colour on a terminal, the default), "always" or
// "never".
inline constexpr const char* kLogStyleVariable = "VASKOR_LOG_STYLE";

// Sets up the default logger (standard error) from the two values.
void configure_logging(const std::optional<std::string>& filter,
                       const std::optional<std::string>& style);

// Reads both variables from the environment.
void configure_logging_from_env();

}  // namespace vaskor
