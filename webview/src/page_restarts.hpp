#pragma once
// Whether a window's page is loaded again after its web process ended (a
// crash of the page's process, or its memory limit): yes, unless it ended
// too often within a short time. A page that takes its process down at every
// load would otherwise be loaded again and again for as long as the program
// runs.
//
// Plain bookkeeping of one window; used on the main thread only.

#include <chrono>
#include <cstddef>
#include <deque>

namespace webview {

class PageRestarts {
  public:
    using Clock = std::chrono::steady_clock;

    // The page is given up when its process ended `limit` times within
    // `span`.
    explicit PageRestarts(std::size_t limit = 3, Clock::duration span = std::chrono::minutes(1));

    // The page's process ended at `now`: whether to load the page again.
    // Once given up, the page stays given up.
    bool ended(Clock::time_point now);

    // How many times the page's process ended within the span up to the
    // last end.
    [[nodiscard]] std::size_t recent() const { return ends_.size(); }

  private:
    std::size_t limit_;
    Clock::duration span_;
    std::deque<Clock::time_point> ends_;
    bool given_up_ = false;
};

}  // namespace webview
