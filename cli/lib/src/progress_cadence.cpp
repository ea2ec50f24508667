#include "progress_cadence.hpp"

namespace vaskor::cli {

ProgressCadence::ProgressCadence(Clock::time_point began) : samples_{Sample{began, 0}} {}

bool ProgressCadence::due(std::uint64_t moved, Clock::time_point now) const {
    if (!any_sent_) return true;
    const Sample& last = samples_.back();
    return moved - last.moved >= kEveryBytes || now - last.at >= kEveryInterval;
}

std::optional<double> ProgressCadence::sent(std::uint64_t moved, Clock::time_point now) {
    any_sent_ = true;
    // Keep one sample at or before the window's start, so that the window
    // spans it whole once the transfer is old enough.
    while (samples_.size() > 1 && now - samples_[1].at >= kRateWindow) samples_.pop_front();
    const Sample first = samples_.front();
    samples_.push_back(Sample{now, moved});
    if (now - first.at < kEveryInterval) return std::nullopt;
    const double seconds = std::chrono::duration<double>(now - first.at).count();
    return static_cast<double>(moved - first.moved) * 8.0 / seconds;
}

}  // namespace vaskor::cli
