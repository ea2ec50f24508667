#pragma once
// Start-up failures: every one ends the process with one line on standard
// error and status 101.

#include <functional>
#include <string>

#include "webview/context.hpp"

namespace vaskor {

inline constexpr int kStartupFailureStatus = 101;

// Writes `line` and a line break to standard error and exits with status 101.
[[noreturn]] void fail_startup(const std::string& line);

// Runs `build` on the context-creation thread (8 MiB of stack, joined at
// once) and answers its context. Ends the process when the thread cannot be
// started or when `build` throws anything.
webview::Context build_context_on_thread(const std::function<webview::Context()>& build);

// Runs the start-up `start`; anything it throws ends the process with the
// application failure line.
void guard_startup(const std::function<void()>& start);

}  // namespace vaskor
