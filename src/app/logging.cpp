/*
 * Installs a coloured standard-error logger as spdlog's default and keeps only errors unless
 * filter directives set other levels; the environment variant just reads both variables.
 */
#include "app/logging.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace vaskor {

void configure_logging(const std::optional<std::string>& filter,
                       const std::optional<std::string>& style) {
    spdlog::color_mode mode = spdlog::color_mode::automatic;
    // Any other style, including none, keeps automatic colour.
    if (style == "always") mode = spdlog::color_mode::always;
    if (style == "never") mode = spdlog::color_mode::never;
    auto logger = std::make_shared<spdlog::logger>(
        "", std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode));
    spdlog::set_default_logger(logger);
    // Set before load_levels so that a filter can override this error-only fallback.
    spdlog::set_level(spdlog::level::err);
    if (filter && !filter->empty()) spdlog::cfg::helpers::load_levels(*filter);
}

void configure_logging_from_env() {
    const auto read = [](const char* name) -> std::optional<std::string> {
        const char* value =
            std::getenv(name);  // NOLINT(concurrency-mt-unsafe): start-up, one thread
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    configure_logging(read(kLogFilterVariable), read(kLogStyleVariable));
}

}  // namespace vaskor
