#pragma once
// When a download's progress messages go out, and the rate they report.
//
// A message goes out at the first step (the first read with data, the first
// archive entry), whenever kEveryBytes more
// have arrived or kEveryInterval has passed since the previous message, and
// at the end (the caller sends that one itself). The rate is in bits per
// second over the last kRateWindow of this transfer: bytes that were already
// on disk before it began never count. Over less than kEveryInterval there is
// no rate: a first read that follows the head at once would show a speed
// many times the line's.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace vaskor::cli {

class ProgressCadence {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint64_t kEveryBytes = 1048576;
    static constexpr std::chrono::milliseconds kEveryInterval{250};
    static constexpr std::chrono::seconds kRateWindow{3};

    // `began` is when this transfer's counting starts (`moved` is then 0).
    explicit ProgressCadence(Clock::time_point began);

    // Whether a message is due at a step after which `moved` bytes have
    // arrived in all.
    bool due(std::uint64_t moved, Clock::time_point now) const;

    // Records that a message goes out now and answers its rate, if any.
    std::optional<double> sent(std::uint64_t moved, Clock::time_point now);

  private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t moved;
    };
    // The start of the window first; the last message last.
    std::deque<Sample> samples_;
    bool any_sent_ = false;
};

}  // namespace vaskor::cli
