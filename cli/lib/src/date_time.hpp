#pragma once
// RFC 3339 date-times: "2024-05-01T12:30:00.5+02:00", "...Z".

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor::cli {

struct DateTime {
    // The instant in UTC: whole seconds (years 0000 to 9999 fit) and the
    // fraction of the second in nanoseconds.
    std::chrono::sys_seconds utc{};
    std::uint32_t nanosecond = 0;
    // The offset from UTC the text was written with.
    std::int32_t offset_seconds = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Full date and time with an offset ("Z"/"z" or +hh:mm/-hh:mm); "T", "t"
// or a space between date and time; any number of fraction digits (kept to
// nanoseconds); second 60 is accepted as a leap second.
Result<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace vaskor::cli
