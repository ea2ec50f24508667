// Wall-clock stamps of FDS time-step lines, e.g. "March 20, 2024  11:53:22".
#pragma once

#include <optional>
#include <string_view>

#include "data_vector.hpp"

namespace vaskor {

// The layout "%B %e, %Y  %H:%M:%S": an English month name (whole or its first three letters,
// any letter case), one blank, the day of the month (one or two digits, optionally after one
// padding blank), ", ", a four-digit year, two blanks, and hour, minute and second of a 24-hour
// time (one or two digits each); the whole text must be used and name a real time.
std::optional<LocalDateTime> read_out_date_time(std::string_view text);

// The usual spelling only: full month name, one or two day digits, four year digits, two
// blanks, two digits each for hour, minute and second. Returns nothing when the text is spelled in
// any other way or names no real time; read_out_date_time then reads it in the general way.
std::optional<LocalDateTime> read_usual_out_date_time(std::string_view text);

// The general reading alone.
std::optional<LocalDateTime> read_out_date_time_by_pattern(std::string_view text);

}  // namespace vaskor
