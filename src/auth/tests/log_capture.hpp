#pragma once
// Collects what the sign-in code writes to standard error and to its logger
// while the object lives.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "auth/auth_log.hpp"

namespace vaskor::auth::testing {

class ConsoleAndLogCapture {
  public:
    ConsoleAndLogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(log_)) {
        auto logger = auth_log();
        previous_level_ = logger->level();
        logger->set_level(spdlog::level::trace);
        logger->sinks().push_back(sink_);
        ::testing::internal::CaptureStderr();
    }
    ConsoleAndLogCapture(const ConsoleAndLogCapture&) = delete;
    ConsoleAndLogCapture& operator=(const ConsoleAndLogCapture&) = delete;
    ~ConsoleAndLogCapture() {
        if (!finished_) finish();
    }

    // Stops capturing; answers standard error followed by the log.
    std::string finish() {
        finished_ = true;
        std::string text = ::testing::internal::GetCapturedStderr();
        auto logger = auth_log();
        logger->flush();
        auto& sinks = logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        logger->set_level(previous_level_);
        return text + log_.str();
    }

  private:
    std::ostringstream log_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    spdlog::level::level_enum previous_level_ = spdlog::level::info;
    bool finished_ = false;
};

}  // namespace vaskor::auth::testing
