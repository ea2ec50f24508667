/*
 * Checks that configure_logging turns a filter string into spdlog levels. No filter, or an empty
 * one, leaves loggers at err, and a bare level sets the default. A "name=level" pair raises only
 * the named logger, while other loggers keep the bare level.
 */
#include "app/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace vaskor {
namespace {

struct FilterCase {
    std::optional<std::string> filter;
    const char* logger;
    spdlog::level::level_enum level;
};

class LogFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilterCases, SetLevels) {
    const auto& c = GetParam();
    // Loggers registered by an earlier case are dropped, so their levels cannot carry over.
    spdlog::drop_all();
    configure_logging(c.filter, std::string("never"));
    auto logger = spdlog::get(c.logger);
    // An unregistered logger is created on the default sinks and registered through
    // initialize_logger, which gives it the level configured for its name.
    if (!logger) {
        logger =
            std::make_shared<spdlog::logger>(c.logger, spdlog::default_logger()->sinks().begin(),
                                             spdlog::default_logger()->sinks().end());
        spdlog::initialize_logger(logger);
    }
    EXPECT_EQ(logger->level(), c.level) << c.filter.value_or("(none)") << " " << c.logger;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, LogFilterCases,
    ::testing::Values(FilterCase{std::nullopt, "vaskor_cli::user_client", spdlog::level::err},
                      FilterCase{std::string(""), "webview::bridge", spdlog::level::err},
                      FilterCase{std::string("info"), "webview::bridge", spdlog::level::info},
                      FilterCase{std::string("warn,webview::bridge=debug"), "webview::bridge",
                                 spdlog::level::debug},
                      FilterCase{std::string("warn,webview::bridge=debug"),
                                 "vaskor_cli::user_client", spdlog::level::warn}));

}  // namespace
}  // namespace vaskor
