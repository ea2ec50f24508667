/*
 * Counts a window's process ends within a sliding `span` and gives up for good once `limit` ends
 * fall inside it.
 */
#include "page_restarts.hpp"

namespace webview {

PageRestarts::PageRestarts(std::size_t limit, Clock::duration span) : limit_(limit), span_(span) {}

bool PageRestarts::ended(Clock::time_point now) {
    while (!ends_.empty() && now - ends_.front() >= span_) ends_.pop_front();
    ends_.push_back(now);
    if (ends_.size() >= limit_) given_up_ = true;
    return !given_up_;
}

}  // namespace webview
